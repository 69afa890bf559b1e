WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 1 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
