WITH
"_nested_dml_0" AS (
    UPDATE "public"."User" AS "t1"
    SET
    "age" = 5
WHERE ("t1"."name" = 'cy')
    RETURNING "t1".*
)
UPDATE "public"."User" AS "t0"
SET "best_friend_id" = (SELECT "id" FROM "_nested_dml_0")
WHERE ("t0"."name" = 'eve')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
