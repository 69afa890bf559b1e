SELECT ROW(v) AS result, v FROM (SELECT bit_count(7::int4::bit(16)) AS v) AS _scalar
