SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (ROW("t2"."v", 1) = ROW("t3"."v", 1)) FROM unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL)))) AS "t2"("v") CROSS JOIN unnest(ARRAY(SELECT "t1"."age" FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL)))) AS "t3"("v"))) AS v OFFSET 0) AS _scalar
