SELECT ROW(v) AS result, v FROM (SELECT _zorva.array_subscript(($1)::int8[], (0)::bigint) AS v) AS _scalar WHERE v IS DISTINCT FROM NULL
