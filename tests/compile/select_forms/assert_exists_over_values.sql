SELECT ROW(v) AS result, v FROM (SELECT unnest("_zorva"."assert_exists"(ARRAY(SELECT "t0"."name" FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)))) AS v OFFSET 0) AS _scalar
