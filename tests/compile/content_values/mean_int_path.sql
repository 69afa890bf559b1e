SELECT ROW(v) AS result, v FROM (SELECT (SELECT avg("t0"."views")::float8
FROM "public"."Post" AS "t0") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
