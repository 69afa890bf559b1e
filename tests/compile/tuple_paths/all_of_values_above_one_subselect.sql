SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_and((("_l"."v") > ("_r"."v"))), true) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))) AS "_l"("v"), unnest(ARRAY[25]::int8[]) AS "_r"("v")) AS v OFFSET 0) AS _scalar
