SELECT v AS result, v FROM (SELECT ARRAY["_zorva"."to_bool"(0), "_zorva"."to_bool"((-5)), "_zorva"."to_bool"(100000)] AS v) AS _raw
