SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t1"
WHERE (("t1"."author_id" = "t0"."id") AND CASE WHEN ("t1"."title" IS NOT NULL) THEN ("t1"."title" <> ALL(array_remove(ARRAY[($1)::text], NULL))) ELSE NULL END))))
ORDER BY "t0"."name" ASC
