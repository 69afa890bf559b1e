SELECT "_body".result
FROM (SELECT "v" FROM (VALUES (jsonb_build_object('a', 1, 'b', 'x')::jsonb), (jsonb_build_object('a', 2, 'b', 'y')::jsonb)) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ((("_for_x"."v"->'b') #>> '{}') || (((("_for_x"."v"->'a') #>> '{}')::int8 + 1))::text) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
) AS "_body"
