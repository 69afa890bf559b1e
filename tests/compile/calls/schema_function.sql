SELECT ROW(v) AS result, v FROM (SELECT "public"."twice"((21)::int8) AS v OFFSET 0) AS _scalar
