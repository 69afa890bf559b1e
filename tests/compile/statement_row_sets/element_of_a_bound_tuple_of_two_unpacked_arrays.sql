WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT ("t0"."v", "t1"."v") AS result FROM (SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[1, 2]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "v") AS "t0" CROSS JOIN (SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[3, 4]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "v") AS "t1" WHERE (("t0"."v" IS NOT NULL) AND ("t1"."v" IS NOT NULL))
    ) AS "_tuple"
)
SELECT ROW((("t2"."v")."f1")::int4, (("t2"."v")."f2")::int4) AS result
FROM "t" AS "t2"
WHERE ((((("t2"."v")."f1")::int4 + (("t2"."v")."f2")::int4) > 4) AND (((("t2"."v")."f1")::int4 IS NOT NULL) AND ((("t2"."v")."f2")::int4 IS NOT NULL)))
