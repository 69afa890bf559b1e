SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND (NOT (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t3"
WHERE (("t3"."source" = "t2"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE (("t4"."id" = "t3"."target") AND (NOT ("t4"."name" <> ALL(ARRAY['bob', 'ann']))))))))))))))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
