SELECT ((NULL)::text, 1) AS result WHERE ((NULL)::text IS NOT NULL)
