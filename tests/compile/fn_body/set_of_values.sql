SELECT ROW(v) AS result, v FROM (SELECT "public"."user_names"() AS v) AS _scalar
