WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'z'
    )
    RETURNING *
),
"p" AS (
    INSERT INTO "public"."User" ("name", "best_friend_id") SELECT 'a', "_nested_dml_0"."id" FROM "_nested_dml_0"
    RETURNING *
)
SELECT ROW(("t2"."name" || (SELECT "t3"."name"
FROM "_nested_dml_0" AS "t3"
WHERE ("t3"."id" = "t2"."best_friend_id")))) AS result
FROM "p" AS "t2"
WHERE (("t2"."name" || (SELECT "t3"."name"
FROM "_nested_dml_0" AS "t3"
WHERE ("t3"."id" = "t2"."best_friend_id"))) IS NOT NULL)
