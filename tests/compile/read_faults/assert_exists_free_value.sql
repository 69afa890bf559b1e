SELECT ROW(v) AS result, v FROM (SELECT ("_zorva"."assert_exists"(array_remove(ARRAY[(SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL))], NULL)))[1] AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
