SELECT ROW(v) AS result, v FROM (SELECT bit_count(65537::bit(32)) AS v) AS _scalar
