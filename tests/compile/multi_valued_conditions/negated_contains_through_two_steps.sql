SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Comment" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Comment" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t1"."id" = "t0"."id") AND (strpos("t3"."name", 'e') != 0)))))
ORDER BY "t0"."title" ASC
