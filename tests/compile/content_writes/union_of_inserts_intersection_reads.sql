WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."Post" (
    "id",
    "title",
    "author_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000a9')::uuid,
    'p',
    (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."Comment" (
    "id",
    "title",
    "body",
    "author_id",
    "post_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000c9')::uuid,
    'c',
    'b',
    (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')),
    (SELECT "t4"."id"
FROM "public"."Post" AS "t4"
WHERE ("t4"."title" = 'Hello'))
    )
    RETURNING *
)
SELECT (
    "t5"."__type__",
    "t5"."id"::uuid,
    "t5"."title"::text,
    (SELECT "t6"."views"
FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t6"
WHERE ("t6"."id" = "t5"."id")),
    (SELECT "t7"."body"
FROM (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1") UNION ALL SELECT * FROM "_nested_dml_1") AS "t7"
WHERE ("t7"."id" = "t5"."id"))
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t5"
ORDER BY "t5"."title" ASC
