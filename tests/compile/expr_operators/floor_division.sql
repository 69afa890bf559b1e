SELECT ROW(v) AS result, v FROM (SELECT (floor((7)::numeric(39,20) / (2)))::int8 AS v) AS _scalar
