WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name", "active", "joined") SELECT 'nb', TRUE, "_zorva"."to_datetime"('2020-01-01T00:00:00Z') WHERE ($1)::boolean
    RETURNING *
)
UPDATE "public"."User" AS "t0"
SET "best_friend_id" = coalesce((SELECT "id" FROM "_nested_dml_0"), (SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'cy') AND (NOT ($1)::boolean))))
WHERE ("t0"."name" = 'ann')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
