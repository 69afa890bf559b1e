SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(ARRAY(SELECT ((jsonb_array_elements('[1, 2, 30]'::jsonb)) #>> '{}')::int8)) AS "_s"("v")) AS v) AS _scalar
