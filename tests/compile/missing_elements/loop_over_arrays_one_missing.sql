SELECT "_body".result
FROM (SELECT "v" FROM (VALUES (CASE WHEN (($1)::int8 IS NOT NULL) THEN ARRAY[1, ($1)::int8] ELSE NULL END::int8[]), (ARRAY[2, 3]::int8[]::int8[])) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL) AS "_for_a"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT coalesce(array_length("_for_a"."v", 1), cardinality("_for_a"."v"))::int8 AS v) AS _scalar
) AS "_body"
