SELECT ROW(v) AS result, v FROM (SELECT "public"."first"() AS v OFFSET 0) AS _scalar
