WITH
"v" AS (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY['b', 'c', 'a']) AS v) AS _scalar
)
SELECT ROW("t0"."v", length("t0"."v")::int8) AS result
FROM "v" AS "t0"
WHERE (("t0"."v" IS NOT NULL) AND (length("t0"."v")::int8 IS NOT NULL))
ORDER BY "t0"."v" ASC NULLS LAST
LIMIT 2
