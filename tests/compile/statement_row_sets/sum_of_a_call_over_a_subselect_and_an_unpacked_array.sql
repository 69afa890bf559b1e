SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(ARRAY(SELECT length(repeat("t0"."name", (unnest(ARRAY(SELECT v FROM unnest(ARRAY[1, 2]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)))::int4))::int8 FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 20))) AS "_s"("v")) AS v OFFSET 0) AS _scalar
