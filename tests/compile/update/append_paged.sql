WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
ORDER BY "t1"."name" ASC
OFFSET 2) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
