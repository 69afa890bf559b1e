SELECT ROW(coalesce(array_agg((-"t0"."age")) FILTER (WHERE (-"t0"."age") IS DISTINCT FROM NULL), ('{}'))) AS result
FROM "public"."User" AS "t0"
