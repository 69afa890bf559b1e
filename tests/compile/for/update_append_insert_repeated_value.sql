WITH "_for_x"("v") AS (VALUES ('bob'::text), ('bob'::text), ('cy'::text)),
"_ids" AS (
SELECT "t0".*, "_for_x"."v" AS "_iter", uuidv7() AS "_new_0" FROM "public"."User" AS "t0", "_for_x"
WHERE ("t0"."name" = "_for_x"."v")
),
"_ml_ins_0" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT DISTINCT ON ("_ids"."_new_0") "_ids"."_new_0", ("_for_x"."v" || '_f') FROM "_ids", "_for_x"
WHERE "_ids"."_iter" = "_for_x"."v"
RETURNING "id"
),
"_ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "_ids"."id", "_ids"."_new_0" FROM "_ids"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "_ids"."id"::uuid
) AS result
FROM "_ids"
