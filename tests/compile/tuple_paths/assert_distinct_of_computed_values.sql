SELECT ROW(v) AS result, v FROM (SELECT unnest("_zorva"."assert_distinct"(ARRAY(SELECT ("t0"."qty" % 2) FROM "public"."Order" AS "t0"
WHERE (("t0"."qty" % 2) IS NOT NULL)))) AS v OFFSET 0) AS _scalar
