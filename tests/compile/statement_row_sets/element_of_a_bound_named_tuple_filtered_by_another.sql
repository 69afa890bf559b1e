WITH
"t" AS (
    SELECT v AS result, v FROM (SELECT ROW("t0"."name", "t0"."age") AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS _scalar
)
SELECT ROW((("t1"."v")."f1")::text) AS result
FROM "t" AS "t1"
WHERE ((("t1"."v")."f2")::int8 > 26)
