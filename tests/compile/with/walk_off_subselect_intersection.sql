WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
SELECT ROW("_f0") AS result, "_f0" AS "n" FROM (SELECT ARRAY(SELECT "t1"."email" FROM "_nested_dml_0" AS "t1"
WHERE ("t1"."email" IS NOT NULL)) AS "_f0" OFFSET 0) AS _obj
