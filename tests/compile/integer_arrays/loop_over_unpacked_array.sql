SELECT "_body".result
FROM (
    SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[2147483647, (-2147483648)]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::int8 AS v
) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_x"."v" * 2) AS v) AS _scalar
) AS "_body"
