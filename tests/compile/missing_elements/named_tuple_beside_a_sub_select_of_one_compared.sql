SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT (ROW("t0"."age", 1) = ROW(30, 1)) FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL)))) AS v OFFSET 0) AS _scalar
