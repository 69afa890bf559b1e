WITH
"_dml__u0" AS (
UPDATE "public"."Post" AS "t1"
SET "title" = 'k'
WHERE (('default::Post'::text = 'default::Comment') AND ("t1"."title" = 'Ok'))
RETURNING "id", "title", "created", "author_id"
),
"_dml__u1" AS (
UPDATE "public"."Comment" AS "t1"
SET "title" = 'k'
WHERE (('default::Comment'::text = 'default::Comment') AND ("t1"."title" = 'Ok'))
RETURNING "id", "title", "created", "author_id"
),
"_dml" AS (
SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_dml__u0"
UNION ALL
SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_dml__u1"
)
SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "_dml" AS "t0"
