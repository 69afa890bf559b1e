SELECT ROW(unnest(ARRAY(SELECT ("t3"."v" || "t4"."v") FROM unnest(CASE WHEN FALSE THEN ARRAY(SELECT "t1"."title" FROM "public"."Comment" AS "t1") ELSE ARRAY(SELECT "t2"."title" FROM "public"."Post" AS "t2") END) AS "t3"("v") CROSS JOIN unnest(array_remove(ARRAY["t0"."name"], NULL)) AS "t4"("v")))) AS result
FROM "public"."Tag" AS "t0"
