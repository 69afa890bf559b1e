WITH
"_nested_dml_0" AS (
    UPDATE "public"."User" AS "t0"
    SET
    "age" = 9
WHERE ("t0"."name" = 'cy')
    RETURNING "t0".*
)
SELECT ROW("_f0") AS result, "_f0" AS "changed" FROM (SELECT (SELECT "t1"."id"
FROM "_nested_dml_0" AS "t1") AS "_f0" OFFSET 0) AS _obj
