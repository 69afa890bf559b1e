SELECT ROW(v) AS result, v FROM (SELECT (floor((nextval('"public"."Ticket_seq"'))::numeric(39,20) / ((-7))))::int8 AS v) AS _scalar
