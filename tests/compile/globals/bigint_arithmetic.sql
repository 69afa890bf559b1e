WITH "__global__default::when" AS (SELECT $1::numeric AS "value")
SELECT ROW(v) AS result, v FROM (SELECT (($1::numeric) + 1) AS v) AS _scalar
