SELECT v AS result, v FROM (SELECT CASE WHEN ((SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN ARRAY[CASE WHEN ((SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN ROW((SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))), 1) ELSE NULL END] ELSE NULL END AS v OFFSET 0) AS _raw WHERE v IS DISTINCT FROM NULL
