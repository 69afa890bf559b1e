SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."re_match"(E'(\\d+)', 'ab12') AS v) AS _scalar
