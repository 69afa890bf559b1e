WITH
"_ids" AS (
SELECT "t0".* FROM "public"."Person" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_ml_rm_0" AS (
DELETE FROM "public"."Person.pets" AS "_jn"
USING "_ids" AS "t0"
WHERE "_jn"."source" = "t0"."id"
  AND "_jn"."target" IN (SELECT "id" FROM (SELECT "t1"."id" FROM "public"."Dog" AS "t1"))
RETURNING "_jn"."source", "_jn"."target"
)
SELECT (
    'default::Person'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
