SELECT ROW(unnest("_zorva"."assert_exists"(coalesce(array_agg("t0"."email"), '{}'), 'no email'))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."email" IS NOT NULL)
