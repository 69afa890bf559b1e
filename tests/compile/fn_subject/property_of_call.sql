SELECT ROW(v) AS result, v FROM (SELECT (SELECT "t0"."name"
FROM "public"."older"(29) AS "t0") AS v OFFSET 0) AS _scalar
