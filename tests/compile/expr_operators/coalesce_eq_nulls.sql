SELECT ROW(v) AS result, v FROM (SELECT (($1)::int8 IS NOT DISTINCT FROM ($2)::int8) AS v) AS _scalar
