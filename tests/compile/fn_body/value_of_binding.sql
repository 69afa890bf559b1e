SELECT ROW(v) AS result, v FROM (SELECT "public"."shout"(('hey')::text) AS v) AS _scalar
