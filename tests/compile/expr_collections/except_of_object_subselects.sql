SELECT ((SELECT count("_s"."v") FROM (((SELECT "t0"."id"
FROM "public"."User" AS "t0")) EXCEPT ((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."age" > 5)))) AS "_s"("v")), (SELECT count("_s"."v") FROM (((SELECT "t2"."id"
FROM "public"."User" AS "t2")) INTERSECT ((SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."age" < 10)))) AS "_s"("v"))) AS result
