WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."Tag" (
    "name"
    ) VALUES (
    'green'
    )
    RETURNING *
),
"_w__ids" AS (
INSERT INTO "public"."User" ("name") SELECT 'dan'
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text) * FROM (SELECT "_s"."id", 4 AS "weight" FROM "_nested_dml_0" AS "_s") AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "source", "target"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
