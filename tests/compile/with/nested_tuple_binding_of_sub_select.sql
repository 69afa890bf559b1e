WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, ROW("t1"."v", 'y')) AS result FROM (SELECT unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL)))) AS "v") AS "t1" WHERE ("t1"."v" IS NOT NULL)
    ) AS "_tuple"
)
SELECT ("t5"."v", "t6"."v") AS result FROM (SELECT unnest(ARRAY(SELECT ("t3"."v" + 1) FROM unnest(ARRAY(SELECT ((to_jsonb("t2"."v") #>> '{f2,f1}'))::int8 FROM "t" AS "t2")) AS "t3"("v"))) AS "v") AS "t5" CROSS JOIN (SELECT unnest(ARRAY(SELECT (to_jsonb("t4"."v") #>> '{f2,f2}') FROM "t" AS "t4")) AS "v") AS "t6" WHERE (("t5"."v" IS NOT NULL) AND ("t6"."v" IS NOT NULL))
