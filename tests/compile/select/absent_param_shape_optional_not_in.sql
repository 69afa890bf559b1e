SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."email" IS NOT NULL) THEN ("t0"."email" <> ALL(array_remove(ARRAY[($1)::text], NULL))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
