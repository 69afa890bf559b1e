WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e8')::uuid,
    'zz'
    )
    RETURNING *
),
"_nested_dml_1__u0" AS (
UPDATE "public"."Post" AS "t0"
SET "author_id" = "_nested_dml_0"."id"
FROM "_nested_dml_0"
WHERE ("t0"."title" = 'Re')
RETURNING "t0"."id", "t0"."title", "t0"."created", "t0"."author_id"
),
"_nested_dml_1__u1" AS (
UPDATE "public"."Comment" AS "t0"
SET "author_id" = "_nested_dml_0"."id"
FROM "_nested_dml_0"
WHERE ("t0"."title" = 'Re')
RETURNING "t0"."id", "t0"."title", "t0"."created", "t0"."author_id"
),
"_nested_dml_1" AS (
SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1__u0"
UNION ALL
SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1__u1"
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "_nested_dml_1" AS "t2"
JOIN "_nested_dml_0" AS "t3" ON "t2"."author_id" = "t3"."id"
