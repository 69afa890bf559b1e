SELECT (('b')::text, ((2)::int8 + 1)) AS result
