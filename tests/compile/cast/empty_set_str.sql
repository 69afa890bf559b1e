SELECT ROW(v) AS result, v FROM (SELECT unnest((NULL)::text[]) AS v) AS _scalar
