SELECT ROW(COALESCE("t0"."email", ($1)::text)) AS result
FROM "public"."User" AS "t0"
WHERE (COALESCE("t0"."email", ($1)::text) IS NOT NULL)
ORDER BY "t0"."name" ASC
