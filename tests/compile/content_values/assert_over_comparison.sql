SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."assert"((1 < 2), 'no') AS v) AS _scalar
