SELECT ROW("t1"."note") AS result
FROM "public"."LostFee" AS "t0"
JOIN "public"."Loan" AS "t1" ON "t0"."loan_id" = "t1"."id"
