SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."enumerate"(ARRAY(SELECT "t0"."v" FROM unnest(array_remove(ARRAY[(NULL)::text], NULL)) AS "t0"("v"))) AS v OFFSET 0) AS _scalar
