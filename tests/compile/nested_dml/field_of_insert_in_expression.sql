WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name",
    "age"
    ) VALUES (
    'dan',
    4
    )
    RETURNING *
)
SELECT ROW(v) AS result, v FROM (SELECT ((SELECT "t1"."age"
FROM "_nested_dml_0" AS "t1"
WHERE ("t1"."age" IS NOT NULL)) + 1) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
