WITH "_for_x" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES (1::int8), (2::int8)) AS "_for_x"("v")) AS "_for_x"
WHERE _zorva.assert("_for_x"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"r__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v")::text AS "name"
FROM "_for_x"
),
"r__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "r__rows"
RETURNING *
),
"r" AS (
SELECT "r__ids".*, "r__rows"."_outer" AS "_outer__r" FROM "r__ids" JOIN "r__rows" ON "r__rows"."id" = "r__ids"."id"
)
INSERT INTO "public"."Post" ("title", "author_id")
SELECT ("_for_x"."v")::text, (SELECT "id" FROM "r" WHERE "r"."_outer__r" = "_for_x"."v") FROM "_for_x"
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
