WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (($1)::int8, 'a') AS result WHERE (($1)::int8 IS NOT NULL)
    ) AS "_tuple"
)
SELECT ("t3"."v", "t4"."v") AS result FROM (SELECT unnest(ARRAY(SELECT ("t1"."v" + 1) FROM unnest(ARRAY(SELECT (("t0"."v")."f1")::int8 FROM "t" AS "t0")) AS "t1"("v"))) AS "v") AS "t3" CROSS JOIN (SELECT unnest(ARRAY(SELECT (("t2"."v")."f2")::text FROM "t" AS "t2")) AS "v") AS "t4" WHERE (("t3"."v" IS NOT NULL) AND ("t4"."v" IS NOT NULL))
