SELECT ROW(v) AS result, v FROM (SELECT upper(unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))) AS v OFFSET 0) AS _scalar
