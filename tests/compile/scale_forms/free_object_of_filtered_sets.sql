SELECT ROW("_f0", "_f1", "_f2", "_f3", "_f4", "_f5") AS result, "_f0" AS "late", "_f1" AS "late_total", "_f2" AS "last_due", "_f3" AS "none_due", "_f4" AS "none_total", "_f5" AS "replaced" FROM (SELECT (SELECT count(*) FROM (SELECT (
    "t0"."__type__",
    "t0"."id"::uuid
) AS result
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t0"
WHERE ("t0"."days" > 50)) _agg) AS "_f0", (SELECT coalesce(sum("t1"."amount"), (0))
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t1"
WHERE (("t1"."days" > 50) AND ("t1"."amount" IS NOT NULL))) AS "_f1", (SELECT max("t2"."due")
FROM "public"."Loan" AS "t2"
WHERE ("t2"."note" <> 'l1')) AS "_f2", (SELECT max("t3"."due")
FROM "public"."Loan" AS "t3"
WHERE ("t3"."due" > 100)) AS "_f3", (SELECT coalesce(sum("t4"."amount"), (0))
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t4"
WHERE (("t4"."days" > 1000) AND ("t4"."amount" IS NOT NULL))) AS "_f4", (SELECT bool_or("t5"."replaced")
FROM "public"."LostFee" AS "t5"
WHERE (("t5"."amount" > 0) AND ("t5"."replaced" IS NOT NULL))) AS "_f5" OFFSET 0) AS _obj
