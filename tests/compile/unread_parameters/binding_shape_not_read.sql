WITH "_parameters" AS (SELECT $1::text),
     "u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 20)
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM "u") AS v OFFSET 0) AS _scalar
