SELECT v AS result, v FROM (SELECT (ROW(1, 2))::"public"."Point_t" AS v) AS _raw
