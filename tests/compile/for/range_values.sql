SELECT "_body".result
FROM (
    SELECT unnest(ARRAY(SELECT v FROM generate_series(lower(int8range(1, 4)), upper(int8range(1, 4))) AS s(v) WHERE v <@ int8range(1, 4)))::int8 AS v
) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_x"."v" + 1) AS v) AS _scalar
) AS "_body"
