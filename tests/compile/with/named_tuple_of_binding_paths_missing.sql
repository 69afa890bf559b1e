WITH
"x" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT ROW("t1"."name", "t1"."age") AS result
FROM "x" AS "t1"
WHERE ("t1"."age" IS NOT NULL)
