SELECT "_body".result
FROM (VALUES (1::int8)) AS "_for_a""b"("v")
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT "_for_a""b"."v" AS v) AS _scalar
) AS "_body"
