WITH
"_nested_dml_0" AS (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."get_user"(($1)::uuid) AS "t0"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "_nested_dml_0" AS "t1"
