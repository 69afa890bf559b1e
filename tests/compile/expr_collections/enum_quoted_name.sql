SELECT ROW(v) AS result, v FROM (SELECT ('Happy')::"public"."Mo""od" AS v) AS _scalar
