WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name", "active", "joined") SELECT 'nb', TRUE, "_zorva"."to_datetime"('2020-01-01T00:00:00Z') WHERE ($1)::boolean
    RETURNING *
),
"_w" AS (
INSERT INTO "public"."User" ("name", "active", "joined", "best_friend_id") SELECT 'n2', FALSE, "_zorva"."to_datetime"('2020-01-01T00:00:00Z'), coalesce((SELECT "id" FROM "_nested_dml_0"), (SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'cy') AND (NOT ($1)::boolean))))
RETURNING *
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
