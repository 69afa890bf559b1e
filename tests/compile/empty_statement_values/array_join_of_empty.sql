SELECT ROW(v) AS result, v FROM (SELECT array_to_string((NULL)::text[], ',') AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
