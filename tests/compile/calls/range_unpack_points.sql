SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT v FROM generate_series(lower(int8range(1, 5)), upper(int8range(1, 5))) AS s(v) WHERE v <@ int8range(1, 5))) AS v OFFSET 0) AS _scalar
