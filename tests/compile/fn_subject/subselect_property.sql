SELECT ROW(v) AS result, v FROM (SELECT (SELECT "t0"."email"
FROM "public"."adults"() AS "t0"
WHERE ("t0"."name" = 'ann')) AS v OFFSET 0) AS _scalar
