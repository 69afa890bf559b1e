SELECT ROW(v) AS result, v FROM (SELECT _zorva.str_subscript('hello', ((-1))::bigint) AS v) AS _scalar
