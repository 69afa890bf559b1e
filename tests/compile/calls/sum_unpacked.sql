SELECT ROW(v) AS result, v FROM (SELECT ((SELECT coalesce(sum("_s"."v"), 0) FROM unnest(($1)::int8[]) AS "_s"("v")))::int8 AS v OFFSET 0) AS _scalar
