SELECT ROW(v) AS result, v FROM (SELECT (coalesce(cardinality(ARRAY(SELECT "public"."user_names"())), 0) > 0) AS v OFFSET 0) AS _scalar
