SELECT ROW("_f0") AS result, "_f0" AS "r" FROM (SELECT "_zorva"."assert_distinct"(ARRAY(SELECT "t1"."id" FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id")) AS "_f0" OFFSET 0) AS _obj
