WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'dan'
    )
    RETURNING *
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t1") _agg) AS v OFFSET 0) AS _scalar
