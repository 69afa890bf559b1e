SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT ("t1"."v" + "t2"."v") FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 20) AND ("t0"."age" IS NOT NULL)))) AS "t1"("v") CROSS JOIN unnest(ARRAY(SELECT ((jsonb_array_elements('[1, 2]'::jsonb)) #>> '{}')::int8)) AS "t2"("v"))) AS v OFFSET 0) AS _scalar
