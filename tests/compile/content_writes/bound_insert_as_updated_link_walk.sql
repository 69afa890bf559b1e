WITH
"u" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'nu'
    )
    RETURNING *
),
"_nested_dml_0" AS (
    UPDATE "public"."Post" AS "t1"
    SET
    "author_id" = (SELECT "id" FROM "u")
WHERE ("t1"."title" = 'Hello')
    RETURNING "t1".*
)
SELECT ROW("t3"."name") AS result
FROM "_nested_dml_0" AS "t2"
JOIN "u" AS "t3" ON "t2"."author_id" = "t3"."id"
