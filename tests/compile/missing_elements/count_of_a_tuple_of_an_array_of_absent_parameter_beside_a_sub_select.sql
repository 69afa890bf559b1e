SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(ROW(CASE WHEN (($1)::int8 IS NOT NULL) THEN ARRAY[($1)::int8] ELSE NULL END, "t0"."age"))
FROM "public"."User" AS "t0"
WHERE ((("t0"."name" = 'bob') AND ("t0"."age" IS NOT NULL)) AND (($1)::int8 IS NOT NULL))) AS v OFFSET 0) AS _scalar
