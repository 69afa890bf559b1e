SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
) AS "_filtered"
WHERE ((SELECT coalesce(bool_or((("_unnested"."v") = 5)), false) FROM unnest(ARRAY[1, 2]::int8[]) AS "_unnested"("v")) OR (SELECT coalesce(bool_or((("_unnested"."v") > 3)), false) FROM unnest(ARRAY[3, 4]::int8[]) AS "_unnested"("v")))
