SELECT v AS result, v FROM (SELECT CASE WHEN ((SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN ARRAY[(SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL))), 1] ELSE NULL END AS v OFFSET 0) AS _raw WHERE v IS DISTINCT FROM NULL
