SELECT ROW("_f0", "_f1", "_f2", "_f3") AS result, "_f0" AS "loans", "_f1" AS "early", "_f2" AS "first", "_f3" AS "top" FROM (SELECT "_p0"."_a0" AS "_f0", "_p0"."_a1" AS "_f1", (SELECT min("t2"."due")
FROM "public"."Loan" AS "t2") AS "_f2", (SELECT max("t3"."amount")
FROM (
    SELECT 'default::Fee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."Fee"
    UNION ALL
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."VeryLateFee"
    UNION ALL
    SELECT 'default::LostFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LostFee"
) AS "t3"
WHERE ("t3"."amount" IS NOT NULL)) AS "_f3" FROM (SELECT count(*) AS "_a0", count(*) FILTER (WHERE ("t0"."due" < 5)) AS "_a1" FROM "public"."Loan" AS "t0") AS "_p0" OFFSET 0) AS _obj
