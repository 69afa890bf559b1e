SELECT "_body".result
FROM (VALUES (E'a\\b'::text), ('c'::text)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ("_for_x"."v" || E'\\') AS v) AS _scalar
) AS "_body"
