SELECT ROW(v) AS result, v FROM (SELECT "public"."greet"(('x')::text) AS v) AS _scalar
