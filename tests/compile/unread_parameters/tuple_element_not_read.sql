WITH "_parameters" AS (SELECT $1::text)
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
