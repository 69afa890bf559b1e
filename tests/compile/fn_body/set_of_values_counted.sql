SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT "public"."user_names"())) AS "_s"("v")) AS v OFFSET 0) AS _scalar
