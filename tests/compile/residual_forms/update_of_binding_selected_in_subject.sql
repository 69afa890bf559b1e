WITH "b" AS (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
),
     "_nested_dml_0" AS (
    UPDATE "public"."User" AS "t3"
    SET
    "age" = 1
WHERE ("t3"."id" = ANY(ARRAY(SELECT "t4"."id" FROM "b" AS "t4")))
    RETURNING "t3".*
),
     "_dml" AS (
    SELECT * FROM "_nested_dml_0" AS "t2"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "_dml" AS "t0"
