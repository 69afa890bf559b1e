SELECT v AS result, v FROM (SELECT to_jsonb(ROW(1, 2, 3)) AS v) AS _raw
