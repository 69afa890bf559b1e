SELECT (1, 'x') AS result
