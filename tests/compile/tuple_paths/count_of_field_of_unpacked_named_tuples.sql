SELECT ROW(v) AS result, v FROM (SELECT (SELECT count("_s"."v") FROM unnest(ARRAY(SELECT (unnest(array_remove(($1)::"public"."Address_t"[], NULL)))."city")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
