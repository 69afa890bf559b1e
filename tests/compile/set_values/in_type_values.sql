SELECT ROW(v) AS result, v FROM (SELECT ('Re' = ANY(ARRAY(SELECT "t0"."title" FROM "public"."Comment" AS "t0"))) AS v OFFSET 0) AS _scalar
