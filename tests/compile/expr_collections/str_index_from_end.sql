SELECT ROW(v) AS result, v FROM (SELECT _zorva.str_subscript('hello', ((-1))::bigint) AS v OFFSET 0) AS _scalar
