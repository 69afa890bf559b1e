SELECT "_body".result
FROM (VALUES (1::int8), (20::int8)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    WITH
    "u" AS (
        SELECT * FROM "public"."User" AS "t0"
    WHERE ("t0"."age" > "_for_x"."v")
    )
    SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM "u") AS v OFFSET 0) AS _scalar
) AS "_body"
