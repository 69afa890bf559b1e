SELECT ROW(v) AS result, v FROM (SELECT setval('"public"."OrderNumber_seq"', 5, true) AS v) AS _scalar
