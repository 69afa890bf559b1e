SELECT ROW("t1"."year") AS result
FROM "public"."Book" AS "t1"
WHERE EXISTS (SELECT 1 FROM "public"."Loan" AS "t0" WHERE "t1"."id" = "t0"."book_id")
GROUP BY "t1"."year"
LIMIT 10
