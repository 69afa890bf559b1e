SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(ROW('blue', "t0"."email"))
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'cy') AND ("t0"."email" IS NOT NULL))) AS v OFFSET 0) AS _scalar
