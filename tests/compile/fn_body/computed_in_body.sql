SELECT ROW(v) AS result, v FROM (SELECT "public"."first"() AS v) AS _scalar
