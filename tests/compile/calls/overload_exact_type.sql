SELECT ROW(v) AS result, v FROM (SELECT bit_count(($1)::int4::bit(32)) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
