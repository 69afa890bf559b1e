SELECT ROW(v) AS result, v FROM (SELECT abs((_zorva.array_subscript(ARRAY[10, (-20), 30]::int8[], (1)::bigint))::int8) AS v) AS _scalar
