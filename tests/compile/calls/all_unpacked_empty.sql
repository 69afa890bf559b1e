SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and((("_unnested"."v") = 2)), true) FROM unnest(($1)::int8[]) AS "_unnested"("v")) AS v OFFSET 0) AS _scalar
