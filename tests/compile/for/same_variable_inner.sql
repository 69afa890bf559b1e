WITH "_for_x"("v") AS (VALUES (1::int8)),
"_for_x__1" AS (
SELECT "_for_x"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_x", (VALUES (2::int8)) AS "_vals"("v")
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT ("_for_x__1"."v")::text FROM "_for_x__1"
RETURNING *
),
"_for_dml" AS (
    SELECT * FROM "_for_dml__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml"
