SELECT ROW("_f0") AS result, "_f0" AS "r" FROM (SELECT "_zorva"."assert_distinct"(ARRAY(SELECT "t0"."id" FROM "public"."User" AS "t0")) AS "_f0" OFFSET 0) AS _obj
