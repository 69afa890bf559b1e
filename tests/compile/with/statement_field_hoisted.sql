WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
LIMIT 1
)
SELECT ROW("t1"."email") AS result
FROM "_nested_dml_0" AS "t1"
WHERE ("t1"."email" IS NOT NULL)
