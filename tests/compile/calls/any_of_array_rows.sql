SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(bool_or((("_unnested"."v") = ARRAY['2'])), false) FROM (SELECT "_zorva"."re_match_all"('(\d)', '1a2') AS "v") AS "_unnested") AS v) AS _scalar
