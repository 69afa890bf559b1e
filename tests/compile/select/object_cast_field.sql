SELECT ROW(v) AS result, v FROM (SELECT (SELECT "t0"."name"
FROM "public"."User" AS "t0"
WHERE ("t0"."id" = ($1)::uuid)) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
