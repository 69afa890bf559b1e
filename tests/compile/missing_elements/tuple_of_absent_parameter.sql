SELECT (($1)::int8, 1) AS result WHERE (($1)::int8 IS NOT NULL)
