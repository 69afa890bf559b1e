WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name",
    "email"
    ) VALUES (
    'ann2',
    'ann@x'
    ) ON CONFLICT ("email") DO NOTHING
    RETURNING *
)
UPDATE "public"."User" AS "t0"
SET "best_friend_id" = (SELECT "id" FROM "_nested_dml_0")
WHERE ("t0"."name" = 'eve')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
