SELECT (1, (NULL)::text) AS result WHERE ((NULL)::text IS NOT NULL)
