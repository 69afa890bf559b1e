SELECT ROW(v) AS result, v FROM (SELECT bit_count((65537)::int8::bit(64)) AS v) AS _scalar
