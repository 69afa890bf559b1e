SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."amount"::int4
) AS result
FROM "public"."Loan" AS "t0"
JOIN (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t1" ON "t0"."id" = "t1"."id"
