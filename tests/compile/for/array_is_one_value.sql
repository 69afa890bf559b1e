SELECT "_body".result
FROM (VALUES (ARRAY['a', 'b']::text[])) AS "_for_t"("v")
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT "_for_t"."v" AS v) AS _scalar
) AS "_body"
