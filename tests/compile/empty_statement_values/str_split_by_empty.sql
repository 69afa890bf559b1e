SELECT ROW(v) AS result, v FROM (SELECT (CASE WHEN ((NULL)::text) IS NULL THEN NULL ELSE string_to_array('abc', (NULL)::text) END) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
