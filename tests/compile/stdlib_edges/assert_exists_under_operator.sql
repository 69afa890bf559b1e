SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT ("t1"."v" || '!') FROM unnest("_zorva"."assert_exists"(ARRAY(SELECT "t0"."text" FROM "public"."Sample" AS "t0"
WHERE ("t0"."text" IS NOT NULL)))) AS "t1"("v"))) AS v OFFSET 0) AS _scalar
