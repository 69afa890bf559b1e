WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
),
"_clr_0" AS (
DELETE FROM "public"."User.mentor" WHERE "source" IN (SELECT id FROM "_ids") AND "target" NOT IN (SELECT "_v"."id" FROM (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')) AS "_v")
),
"_ml_rep_0" AS (
INSERT INTO "public"."User.mentor" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')) AS "_v"
ON CONFLICT ("source") DO UPDATE SET "target" = EXCLUDED."target"
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
