SELECT (COALESCE((($1)::int8 > 20), TRUE), COALESCE((($1)::int8 > 20), FALSE)) AS result
