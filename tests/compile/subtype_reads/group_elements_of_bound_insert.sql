WITH
"_for_x"("v") AS (VALUES (1::int8), (2::int8)),
"b__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT (('00000000-0000-0000-0000-0000000000e' || ("_for_x"."v")::text))::uuid, 'n' FROM "_for_x"
RETURNING *
),
"b" AS (
    SELECT * FROM "b__ids"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS "result"
FROM "b" AS "t1"
