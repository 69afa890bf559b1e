WITH
"a" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ($1)::text)
),
"_nested_dml_0" AS (
    INSERT INTO "public"."User" ("name", "active", "joined") SELECT 'nb', TRUE, "_zorva"."to_datetime"('2020-01-01T00:00:00Z') WHERE EXISTS((SELECT 1
FROM "a" AS "t3"
WHERE "t3"."active"))
    RETURNING *
)
UPDATE "public"."User" AS "t1"
SET "best_friend_id" = coalesce((SELECT "id" FROM "_nested_dml_0"), (SELECT "t4"."id"
FROM "public"."User" AS "t4"
WHERE (("t4"."name" = 'cy') AND (NOT EXISTS((SELECT 1
FROM "a" AS "t5"
WHERE "t5"."active"))))))
WHERE ("t1"."name" = 'ann')
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
