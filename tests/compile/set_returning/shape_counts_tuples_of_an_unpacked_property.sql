SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM (SELECT unnest(ARRAY(SELECT ROW("t2"."v", 'x') FROM unnest(ARRAY(SELECT "t1"."v" FROM unnest(ARRAY(SELECT v FROM unnest("t0"."xs") AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "t1"("v"))) AS "t2"("v"))) AS "v") AS "_s"),
    (coalesce(cardinality(ARRAY(SELECT ROW("t4"."v", 'x') FROM unnest(ARRAY(SELECT "t3"."v" FROM unnest(ARRAY(SELECT v FROM unnest("t0"."xs") AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "t3"("v"))) AS "t4"("v"))), 0) > 0)
) AS result
FROM "public"."Item" AS "t0"
ORDER BY "t0"."name" ASC
