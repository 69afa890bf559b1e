SELECT ROW(v) AS result, v FROM (SELECT CASE WHEN $1 THEN 'yes' ELSE 'no' END AS v) AS _scalar
