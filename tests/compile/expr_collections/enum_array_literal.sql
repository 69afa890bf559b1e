SELECT ROW(v) AS result, v FROM (SELECT (ARRAY[('Happy')::"public"."Mo""od"])::"public"."Mo""od"[] AS v) AS _scalar
