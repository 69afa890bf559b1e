SELECT "_body".result
FROM (VALUES (1::int8), (2::int8)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_x"."v" + 1) AS v) AS _scalar
) AS "_body"
