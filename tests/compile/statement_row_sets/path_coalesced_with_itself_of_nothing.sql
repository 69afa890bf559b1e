SELECT ROW(COALESCE("t0"."email", "t0"."email")) AS result
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND (COALESCE("t0"."email", "t0"."email") IS NOT NULL))
