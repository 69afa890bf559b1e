WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
),
"_clr_0" AS (
DELETE FROM "public"."User.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_ids") AND NOT EXISTS (SELECT 1 FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."get_user"(($1)::uuid) AS "t1") AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."get_user"(($1)::uuid) AS "t1") AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
