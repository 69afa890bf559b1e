WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."Admin" (
    "name",
    "level"
    ) VALUES (
    'zz',
    3
    )
    RETURNING *
)
SELECT (
    'default::Admin'::text,
    "t2"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t2"
WHERE ("_zorva"."assert_distinct"(ARRAY(SELECT "t1"."id" FROM "_nested_dml_0" AS "t1")) IS NOT NULL)
