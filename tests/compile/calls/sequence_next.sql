SELECT ROW(v) AS result, v FROM (SELECT nextval('"public"."OrderNumber_seq"') AS v) AS _scalar
