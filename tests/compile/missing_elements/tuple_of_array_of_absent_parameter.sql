SELECT (ARRAY[1, ($1)::int8], 2) AS result WHERE (($1)::int8 IS NOT NULL)
