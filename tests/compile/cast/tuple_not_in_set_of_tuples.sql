SELECT ROW(v) AS result, v FROM (SELECT (ROW(1, 'a') NOT IN (ROW(1, 'a'), ROW(2, 'b'))) AS v) AS _scalar
