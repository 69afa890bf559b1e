WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
