SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
) AS "_filtered"
WHERE (NOT (SELECT coalesce(bool_or((("_unnested"."v") = 2)), false) FROM unnest(ARRAY[1, 2]::int8[]) AS "_unnested"("v")))
