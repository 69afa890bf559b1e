WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'zz'
    )
    RETURNING *
),
"_dml__u0" AS (
UPDATE "public"."Post" AS "t1"
SET "author_id" = "_nested_dml_0"."id"
FROM "_nested_dml_0"
WHERE ("t1"."title" = 'Re')
RETURNING "t1"."id", "t1"."title", "t1"."created", "t1"."author_id"
),
"_dml__u1" AS (
UPDATE "public"."Comment" AS "t1"
SET "author_id" = "_nested_dml_0"."id"
FROM "_nested_dml_0"
WHERE ("t1"."title" = 'Re')
RETURNING "t1"."id", "t1"."title", "t1"."created", "t1"."author_id"
),
"_dml" AS (
SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_dml__u0"
UNION ALL
SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_dml__u1"
)
SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT "t3"."name"
FROM "_nested_dml_0" AS "t3"
WHERE ("t3"."id" = "t0"."author_id"))
) AS result
FROM "_dml" AS "t0"
