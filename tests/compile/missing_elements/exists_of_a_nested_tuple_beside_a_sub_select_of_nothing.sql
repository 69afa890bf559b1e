SELECT ROW(v) AS result, v FROM (SELECT EXISTS((SELECT ROW(ROW((-3), "t0"."age"), 'x')
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."age" IS NOT NULL)))) AS v OFFSET 0) AS _scalar
