SELECT (
    'default::Item'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (coalesce(cardinality(ARRAY(SELECT "t1"."v" FROM unnest(ARRAY(SELECT v FROM unnest("t0"."xs") AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "t1"("v"))), 0) > 0)
) AS result
FROM "public"."Item" AS "t0"
ORDER BY "t0"."name" ASC
