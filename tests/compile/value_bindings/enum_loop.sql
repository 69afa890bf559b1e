WITH
"c" AS (
    SELECT ROW(v::text) AS result, v FROM (SELECT "t0"."mood" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."mood" IS NOT NULL)) AS _scalar
)
SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT * FROM "c" AS "t1"
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_x"."v")::text AS v) AS _scalar
) AS "_body"
