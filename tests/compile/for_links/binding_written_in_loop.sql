WITH "_for_x"("v") AS (VALUES ('a'::text), ('b'::text)),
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
        "t1"."id"::uuid,
        "t1"."name"::text
    ) AS result
    FROM (SELECT * FROM "t" WHERE "t"."_outer__t" = "_for_x"."v") AS "t1"
) AS "_body"
