SELECT ROW(v) AS result, v FROM (SELECT (SELECT avg("t0"."rating")
FROM "public"."Post" AS "t0"
WHERE ("t0"."rating" IS NOT NULL)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
