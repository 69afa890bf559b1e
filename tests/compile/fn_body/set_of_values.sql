SELECT ROW(v) AS result, v FROM (SELECT "public"."user_names"() AS v OFFSET 0) AS _scalar
