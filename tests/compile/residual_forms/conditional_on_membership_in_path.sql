SELECT ROW(v) AS result, v FROM (SELECT CASE WHEN (10 = ANY(ARRAY(SELECT "t0"."views" FROM "public"."Post" AS "t0"))) THEN 'some' ELSE 'none' END AS v OFFSET 0) AS _scalar
