WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'dan'
    )
    RETURNING *
)
SELECT ROW("_f0") AS result, "_f0" AS "made" FROM (SELECT (SELECT "t1"."id"
FROM "_nested_dml_0" AS "t1") AS "_f0" OFFSET 0) AS _obj
