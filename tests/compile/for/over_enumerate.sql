SELECT "_body".result
FROM (
    SELECT to_jsonb("_zorva"."enumerate"(ARRAY(SELECT "t0"."v" FROM unnest(ARRAY(SELECT v FROM unnest(ARRAY['a', 'b']) AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS "t0"("v"))))::jsonb AS v
) AS "_for_x"
CROSS JOIN LATERAL (
    SELECT ROW(v) AS result, v FROM (SELECT ((("_for_x"."v"->'value') #>> '{}') || (((("_for_x"."v"->'index') #>> '{}')::int8 + 1))::text) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
) AS "_body"
