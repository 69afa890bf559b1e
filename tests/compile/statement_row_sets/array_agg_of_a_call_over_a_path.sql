SELECT ROW(coalesce(array_agg(upper("t0"."email")) FILTER (WHERE upper("t0"."email") IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
