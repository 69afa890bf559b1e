WITH
"_ids" AS (
UPDATE "public"."User" AS "t0"
SET "name" = 'anne'
WHERE ("t0"."name" = 'ann')
RETURNING "t0".*
),
"_clr_0" AS (
DELETE FROM "public"."User.friends" WHERE "source" IN (SELECT id FROM "_ids")
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
