SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or((("_unnested"."v") = 2)), false) FROM unnest(($1)::int8[]) AS "_unnested"("v")) AS v OFFSET 0) AS _scalar
