SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t2"
WHERE (("t2"."author_id" = "t0"."id") AND (("t2"."views" > 50) IS NOT NULL)))) THEN (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t4"
WHERE (("t4"."author_id" = "t0"."id") AND (NOT ("t4"."views" > 50)))))) ELSE FALSE END
ORDER BY "t0"."name" ASC
