SELECT ROW(v) AS result, v FROM (SELECT ((unnest(ARRAY(SELECT v FROM unnest(ARRAY[2147483647]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)))::int8 + 1) AS v OFFSET 0) AS _scalar
