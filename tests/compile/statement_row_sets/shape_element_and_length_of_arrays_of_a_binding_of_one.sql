WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))) AS _scalar
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    _zorva.array_subscript(CASE WHEN ((SELECT unnest(ARRAY(SELECT "t2"."v" FROM "a" AS "t2"))) IS NOT NULL) THEN ARRAY[(SELECT unnest(ARRAY(SELECT "t2"."v" FROM "a" AS "t2")))] ELSE NULL END, (0)::bigint),
    coalesce(array_length(CASE WHEN ((SELECT unnest(ARRAY(SELECT "t3"."v" FROM "a" AS "t3"))) IS NOT NULL) THEN ARRAY[(SELECT unnest(ARRAY(SELECT "t3"."v" FROM "a" AS "t3"))), 1] ELSE NULL END, 1), cardinality(CASE WHEN ((SELECT unnest(ARRAY(SELECT "t3"."v" FROM "a" AS "t3"))) IS NOT NULL) THEN ARRAY[(SELECT unnest(ARRAY(SELECT "t3"."v" FROM "a" AS "t3"))), 1] ELSE NULL END))::int8
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')
