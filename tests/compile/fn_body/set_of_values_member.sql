SELECT ROW(v) AS result, v FROM (SELECT ('bob' = ANY(ARRAY(SELECT "v" FROM (
SELECT ROW(v) AS result, v FROM (SELECT "public"."user_names"() AS v OFFSET 0) AS _scalar
) AS "_rows"))) AS v OFFSET 0) AS _scalar
