WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text) * FROM (SELECT "t2"."id", ("t3"."weight" + 1) AS "weight" FROM "public"."User" AS "t1" JOIN "public"."User.tags" AS "t3" ON "t3"."source" = "t1"."id" JOIN "public"."Tag" AS "t2" ON "t3"."target" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
