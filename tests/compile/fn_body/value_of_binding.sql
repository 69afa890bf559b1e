SELECT ROW(v) AS result, v FROM (SELECT "public"."shout"(('hey')::text) AS v OFFSET 0) AS _scalar
