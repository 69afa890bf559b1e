SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("t1"."year"), (0))
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON "t0"."book_id" = "t1"."id"
WHERE ("t0"."due" >= 0)) AS v OFFSET 0) AS _scalar
