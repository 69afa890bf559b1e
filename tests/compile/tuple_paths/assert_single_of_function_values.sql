SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."assert_single"(ARRAY(SELECT upper("t0"."name") FROM "public"."User" AS "t0")) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
