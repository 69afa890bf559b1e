SELECT ROW(v) AS result, v FROM (SELECT unnest(array_remove(ARRAY[unnest(ARRAY(SELECT "t0"."age" FROM "public"."User" AS "t0"
WHERE (("t0"."age" > 26) AND ("t0"."age" IS NOT NULL)))), 10], NULL)) AS v OFFSET 0) AS _scalar
