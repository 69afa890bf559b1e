SELECT ROW(v) AS result, v FROM (SELECT coalesce((SELECT (sum(("t0"."qty" * "t0"."price")))::int8
FROM "public"."Order" AS "t0"
WHERE (("t0"."qty" * "t0"."price") IS DISTINCT FROM NULL)), (0)) AS v OFFSET 0) AS _scalar
