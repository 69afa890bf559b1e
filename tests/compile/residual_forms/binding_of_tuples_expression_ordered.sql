WITH
"v" AS (
SELECT v AS result, v FROM (SELECT ROW(2, 'b') AS v) AS _raw
UNION ALL
SELECT v AS result, v FROM (SELECT ROW(1, 'a') AS v) AS _raw
)
SELECT ROW((("t0"."v")."f2")::text, ((("t0"."v")."f1")::int8 * 10)) AS result
FROM "v" AS "t0"
WHERE (((("t0"."v")."f2")::text IS NOT NULL) AND ((("t0"."v")."f1")::int8 IS NOT NULL))
ORDER BY (("t0"."v")."f1")::int8 ASC NULLS LAST
