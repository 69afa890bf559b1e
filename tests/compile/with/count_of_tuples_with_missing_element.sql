WITH
"x" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT ROW(count(CASE WHEN ("t1"."age" IS NOT NULL) THEN ROW("t1"."name", "t1"."age") ELSE NULL END)) AS result
FROM "x" AS "t1"
