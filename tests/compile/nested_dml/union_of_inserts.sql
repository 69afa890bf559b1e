WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'dan'
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'eve'
    )
    RETURNING *
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT "t1"."id"
FROM "_nested_dml_0" AS "t1") AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
UNION ALL
SELECT ROW(v) AS result, v FROM (SELECT (SELECT "t3"."id"
FROM "_nested_dml_1" AS "t3") AS v OFFSET 0) AS _scalar WHERE v IS NOT NULL
