WITH
"_ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ml_rm_0" AS (
DELETE FROM "public"."User.friends" AS "_jn"
USING "_ids" AS "t0"
WHERE "_jn"."source" = "t0"."id"
  AND "_jn"."target" IN (SELECT "id" FROM (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')))
RETURNING "_jn"."source", "_jn"."target"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
