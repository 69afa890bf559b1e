SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(v) FROM (SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[($1)::int8, ($2)::int8]) AS _set(v) WHERE v IS NOT NULL))) AS _set(v)) AS v) AS _scalar
