SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT ("t0"."qty" * 10) FROM "public"."Order" AS "t0"
WHERE (("t0"."qty" * 10) IS NOT NULL)
ORDER BY "t0"."qty" ASC)) AS v OFFSET 0) AS _scalar
