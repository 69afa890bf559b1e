WITH "_for_a" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('ann'::text), ('cy'::text)) AS "_for_a"("v")) AS "_for_a"
WHERE _zorva.assert("_for_a"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_for_b" AS (
SELECT "_for_a"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a", (VALUES (2::int8), (30::int8)) AS "_vals"("v")
),
"r__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."_outer" AS "_outer", "_for_b"."v" AS "_iter", ("_for_b"."_outer" || ("_for_b"."v")::text) AS "name", "_for_b"."v" AS "age"
FROM "_for_b"
),
"r__ids" AS (
INSERT INTO "public"."User" ("id", "name", "age")
SELECT "id", "name", "age" FROM "r__rows"
RETURNING *
),
"r__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "r__ids" AS "t0" JOIN "r__rows" ON "r__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."age" = "r__rows"."_iter")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"r" AS (
SELECT "r__ids".*, "r__rows"."_outer" AS "_outer__r" FROM "r__ids" JOIN "r__rows" ON "r__rows"."id" = "r__ids"."id"
)
SELECT "_body".result
FROM "_for_a"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t3"."id"::uuid,
        "t3"."name"::text
    ) AS result
    FROM (SELECT * FROM "r" WHERE "r"."_outer__r" = "_for_a"."v") AS "t2"
    JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "r__ml_add_0") UNION ALL SELECT * FROM "r__ml_add_0") AS "t4" ON "t4"."source" = "t2"."id"
    JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
    ORDER BY "t3"."name" ASC
) AS "_body"
