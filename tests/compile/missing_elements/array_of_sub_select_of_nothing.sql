SELECT v AS result, v FROM (SELECT ARRAY[unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL)))), 1] AS v OFFSET 0) AS _raw
