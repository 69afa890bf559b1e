SELECT ROW(v) AS result, v FROM (SELECT unnest(CASE WHEN EXISTS((SELECT 1
FROM "public"."Post" AS "t0")) THEN ARRAY(SELECT "t1"."name" FROM "public"."Tag" AS "t1") ELSE array_remove(ARRAY['none'], NULL) END) AS v OFFSET 0) AS _scalar
