SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM (SELECT "_zorva"."re_match_all"('a(.)(.)', 'abcabd') AS "v") AS "_s") AS v OFFSET 0) AS _scalar
