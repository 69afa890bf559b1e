SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."assert_single"(ARRAY(SELECT ("t0"."qty" % 2) FROM "public"."Order" AS "t0"
WHERE (("t0"."qty" % 2) IS NOT NULL))) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
