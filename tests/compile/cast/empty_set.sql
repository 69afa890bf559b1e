SELECT ROW(v) AS result, v FROM (SELECT unnest((NULL)::int8[]) AS v) AS _scalar
