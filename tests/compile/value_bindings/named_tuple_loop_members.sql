WITH
"a" AS (
    SELECT v AS result, v FROM (SELECT "t0"."address" AS v
    FROM "public"."Person" AS "t0"
WHERE ("t0"."address" IS DISTINCT FROM NULL)) AS _scalar
)
SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT * FROM "a" AS "t1"
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ((("_for_x"."v")."city" || ', ') || ("_for_x"."v")."street") AS v) AS _scalar
) AS "_body"
