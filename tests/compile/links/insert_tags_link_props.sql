WITH
"_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('dan')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 7 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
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
