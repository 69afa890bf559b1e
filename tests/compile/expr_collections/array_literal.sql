SELECT v AS result, v FROM (SELECT ARRAY[1, 2, 3]::int8[] AS v) AS _raw
