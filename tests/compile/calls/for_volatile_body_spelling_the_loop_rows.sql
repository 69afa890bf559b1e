SELECT "_body".result
FROM (VALUES (1::int8), (2::int8), (3::int8)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    SELECT * FROM (
    SELECT ROW(v) AS result, v FROM (SELECT ((random())::text || '"_for_x"') AS v) AS _scalar
    ) AS "_each" LIMIT CASE WHEN num_nulls("_for_x") >= 0 THEN NULL::int8 END
) AS "_body"
