SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or("_s"."v"), false) FROM unnest(ARRAY[FALSE, TRUE]) AS "_s"("v")) AS v OFFSET 0) AS _scalar
