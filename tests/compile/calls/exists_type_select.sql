SELECT ROW(v) AS result, v FROM (SELECT EXISTS((SELECT 1
FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 20))) AS v OFFSET 0) AS _scalar
