WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name",
    "age"
    ) VALUES (
    'dan',
    7
    )
    RETURNING *
)
SELECT ROW("t1"."age") AS result
FROM "_nested_dml_0" AS "t1"
WHERE ("t1"."age" IS NOT NULL)
