WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name", "active", "joined") SELECT 'nb', TRUE, "_zorva"."to_datetime"('2020-01-01T00:00:00Z') WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'zed')))
    RETURNING *
)
UPDATE "public"."User" AS "t0"
SET "best_friend_id" = coalesce((SELECT "id" FROM "_nested_dml_0"), (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE (("t3"."name" = 'cy') AND (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t4"
WHERE ("t4"."name" = 'zed')))))))
WHERE ("t0"."name" = 'ann')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
