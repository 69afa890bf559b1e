WITH
"x" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT ROW("t1"."name", length("t1"."name")::int8) AS result
FROM "x" AS "t1"
