WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('a'::text), ('b'::text)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"t__rows" AS (
SELECT ((('00000000-0000-0000-0000-0000000000' || "_for_x"."v") || "_for_x"."v"))::uuid AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "name"
FROM "_for_x"
),
"t__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT "id", "name" FROM "t__rows"
RETURNING *
),
"t" AS (
SELECT "t__ids".*, "t__rows"."_outer" AS "_outer__t" FROM "t__ids" JOIN "t__rows" ON "t__rows"."id" = "t__ids"."id"
)
SELECT "_body".result
FROM "_for_x"
CROSS JOIN LATERAL (
    SELECT (
        'library::Tag'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    ) AS result
    FROM (SELECT * FROM "t" WHERE "t"."_outer__t" = "_for_x"."v") AS "t1"
) AS "_body"
