SELECT ROW(v) AS result, v FROM (SELECT "public"."greet"(('x')::text) AS v OFFSET 0) AS _scalar
