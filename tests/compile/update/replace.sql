WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_clr_0" AS (
DELETE FROM "public"."User.friends" WHERE "source" IN (SELECT id FROM "_ids") AND "target" NOT IN (SELECT "_v"."id" FROM (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')) AS "_v")
),
"_ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
