WITH "_nested_dml_0" AS (
    UPDATE "public"."User" AS "t2"
    SET
    "age" = 2
WHERE ("t2"."name" = 'bob')
    RETURNING "t2".*
),
     "_dml" AS (
    SELECT * FROM "_nested_dml_0" AS "t1"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t0"."age"::int8
) AS result
FROM "_dml" AS "t0"
