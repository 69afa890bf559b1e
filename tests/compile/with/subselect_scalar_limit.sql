SELECT ROW(v) AS result, v FROM (SELECT (1 + (SELECT "v" FROM (
SELECT ROW(v) AS result, v FROM (SELECT 2 AS v) AS _scalar
LIMIT 1
) AS "_scalar_sub")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
