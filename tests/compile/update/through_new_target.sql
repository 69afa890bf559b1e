WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
),
"_clr_0" AS (
DELETE FROM "public"."User.mentor" AS "_jn" WHERE "source" IN (SELECT id FROM "_ids") AND NOT EXISTS (SELECT 1 FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_ml_rep_0" AS (
INSERT INTO "public"."User.mentor" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v"
ON CONFLICT ("source") DO UPDATE SET "target" = EXCLUDED."target", "since" = CASE WHEN "User.mentor"."target" = EXCLUDED."target" THEN "User.mentor"."since" ELSE EXCLUDED."since" END
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
