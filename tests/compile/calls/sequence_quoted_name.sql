SELECT ROW(v) AS result, v FROM (SELECT nextval('"public"."Odd""N''$1_seq"') AS v) AS _scalar
