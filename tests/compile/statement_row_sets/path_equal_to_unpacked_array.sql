SELECT ROW(unnest(ARRAY(SELECT ("t2"."v" = "t3"."v") FROM unnest(array_remove(ARRAY["t0"."age"], NULL)) AS "t2"("v") CROSS JOIN unnest(ARRAY(SELECT "t1"."v" FROM unnest(ARRAY(SELECT v FROM unnest(ARRAY[25, 31]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "t1"("v"))) AS "t3"("v")))) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
