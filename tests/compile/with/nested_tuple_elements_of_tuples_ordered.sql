WITH
"t" AS (
SELECT v AS result, v FROM (SELECT ROW(1, ROW(2, 'a')) AS v) AS _raw
UNION ALL
SELECT v AS result, v FROM (SELECT ROW(4, ROW(5, 'b')) AS v) AS _raw
)
SELECT ROW((to_jsonb("t0"."v") #>> '{f2,f2}')) AS result
FROM "t" AS "t0"
WHERE (((to_jsonb("t0"."v") #>> '{f2,f1}'))::int8 > 0)
ORDER BY ((to_jsonb("t0"."v") #>> '{f2,f1}'))::int8 DESC NULLS LAST
