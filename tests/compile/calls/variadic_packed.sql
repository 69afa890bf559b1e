SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."json_set"(($1)::jsonb, ARRAY['a'], ($2)::jsonb, TRUE, 'ReturnEmpty') AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
