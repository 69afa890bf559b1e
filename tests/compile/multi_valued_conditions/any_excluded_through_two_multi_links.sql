SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User.friends" AS "t4"
WHERE (("t4"."source" = "t2"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t5"
WHERE (("t5"."id" = "t4"."target") AND ("t5"."name" <> ALL(ARRAY['bob', 'ann'])))))))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
