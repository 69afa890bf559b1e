SELECT v AS result, v FROM (SELECT ARRAY[unnest(ARRAY(SELECT ROW("t0"."age", 3) FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))))] AS v OFFSET 0) AS _raw
