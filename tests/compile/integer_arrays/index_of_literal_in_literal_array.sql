SELECT ROW(v) AS result, v FROM (SELECT "_zorva"."array_index_of"(ARRAY[10, 20]::int8[], (20)::int8) AS v) AS _scalar
