SELECT v AS result, v FROM (SELECT ARRAY["_zorva"."to_bytes_int64"(7, 'Big'), "_zorva"."to_bytes_int64"((-2), 'Little'), "_zorva"."to_bytes_int16"((1)::int2, 'Big')] AS v) AS _raw
