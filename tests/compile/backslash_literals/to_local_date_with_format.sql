SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."to_local_date"('2024-01-02', 'YYYY-MM-DD') AS v) AS _scalar
