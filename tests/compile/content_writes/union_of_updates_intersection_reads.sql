WITH
"_nested_dml_0" AS (
    UPDATE "public"."Post" AS "t0"
    SET
    "views" = 99
WHERE ("t0"."title" = 'Hello')
    RETURNING "t0".*
),
"_nested_dml_1" AS (
    UPDATE "public"."Comment" AS "t1"
    SET
    "body" = 'new'
WHERE ("t1"."title" = 'Ok')
    RETURNING "t1".*
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."title"::text,
    (SELECT "t3"."views"
FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_0") UNION ALL SELECT * FROM "_nested_dml_0") AS "t3"
WHERE ("t3"."id" = "t2"."id")),
    (SELECT "t4"."body"
FROM (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1") UNION ALL SELECT * FROM "_nested_dml_1") AS "t4"
WHERE ("t4"."id" = "t2"."id"))
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_0"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "_nested_dml_1"
) AS "t2"
ORDER BY "t2"."title" ASC
