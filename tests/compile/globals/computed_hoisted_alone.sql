WITH "__global__default::current_user" AS (SELECT $1::text AS "value"),
     "_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ($1::text))
LIMIT 1
)
SELECT ROW("t1"."id") AS result
FROM "_nested_dml_0" AS "t1"
