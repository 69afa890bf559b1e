WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('ann'::text), ('bob'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"w__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '!') AS "name"
FROM "_for_x"
),
"w__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "w__rows"
RETURNING *
),
"w" AS (
SELECT "w__ids".*, "w__rows"."_outer" AS "_outer__w" FROM "w__ids" JOIN "w__rows" ON "w__rows"."id" = "w__ids"."id"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    WITH
    "u" AS (
        SELECT * FROM "public"."User" AS "t1"
    WHERE ("t1"."name" = "_for_x"."v")
    )
    SELECT (
        'default::User'::text,
        "t2"."id"::uuid,
        "t2"."name"::text,
        (SELECT count(*) FROM (SELECT * FROM "w" WHERE "w"."_outer__w" = "_for_x"."v") AS "w"),
        EXISTS(SELECT 1 FROM (SELECT * FROM "w" WHERE "w"."_outer__w" = "_for_x"."v") AS "w")
    ) AS result
    FROM "u" AS "t2"
) AS "_body"
