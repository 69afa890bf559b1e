SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN EXISTS((SELECT "t4"."name"
FROM "public"."User" AS "t3"
JOIN "public"."User.friends" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t0"."id"))) THEN (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = ($1)::text)))))))) ELSE (($1)::text IS NOT NULL) END
