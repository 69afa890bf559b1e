SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."target" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t2"."source") AND EXISTS((SELECT 1
FROM "public"."User.friends" AS "t3"
WHERE (("t3"."source" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE (("t4"."id" = "t3"."target") AND ("t4"."score" > (2.5::float8))))))))))))))
ORDER BY "t0"."name" ASC
