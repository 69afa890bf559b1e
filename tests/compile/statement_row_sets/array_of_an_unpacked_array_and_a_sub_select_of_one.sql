SELECT v AS result, v FROM (SELECT ARRAY[unnest(CASE WHEN ((SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))) IS NOT NULL) THEN ARRAY(SELECT v FROM unnest(ARRAY[1, 2]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL) ELSE NULL END), (SELECT "t0"."age"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL)))] AS v OFFSET 0) AS _raw
