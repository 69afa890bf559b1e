SELECT ROW(v) AS result, v FROM (SELECT ("_zorva"."to_datetime"('2024-01-02T03:04:05+00:00') = "_zorva"."to_datetime"('2024-01-02T04:04:05+01:00')) AS v) AS _scalar
