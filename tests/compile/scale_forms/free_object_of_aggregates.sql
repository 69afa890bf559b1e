SELECT ROW("_f0", "_f1", "_f2", "_f3", "_f4", "_f5", "_f6", "_f7", "_f8") AS result, "_f0" AS "fees", "_f1" AS "top", "_f2" AS "late", "_f3" AS "late_sum", "_f4" AS "late_days", "_f5" AS "old", "_f6" AS "loans", "_f7" AS "nobody", "_f8" AS "none" FROM (SELECT coalesce((SELECT coalesce(sum("t0"."amount"), (0))
FROM (
    SELECT 'default::Fee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."Fee"
    UNION ALL
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."VeryLateFee"
    UNION ALL
    SELECT 'default::LostFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LostFee"
) AS "t0"
WHERE ("t0"."amount" IS NOT NULL)), (0)) AS "_f0", (SELECT max("t1"."amount")
FROM (
    SELECT 'default::Fee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."Fee"
    UNION ALL
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."VeryLateFee"
    UNION ALL
    SELECT 'default::LostFee'::text AS "__type__", "id", "amount", "loan_id" FROM "public"."LostFee"
) AS "t1"
WHERE ("t1"."amount" IS NOT NULL)) AS "_f1", (SELECT count(*) FROM (SELECT (
    "t2"."__type__",
    "t2"."id"::uuid
) AS result
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t2") _agg) AS "_f2", coalesce((SELECT coalesce(sum("t3"."amount"), (0))
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t3"
WHERE ("t3"."amount" IS NOT NULL)), (0)) AS "_f3", coalesce((SELECT coalesce(sum("t4"."days"), (0))
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t4"
WHERE ("t4"."days" IS NOT NULL)), (0)) AS "_f4", "_p0"."_a5" AS "_f5", "_p0"."_a6" AS "_f6", "_p0"."_a7" AS "_f7", (SELECT coalesce(sum("t10"."amount"), (0))
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t10"
WHERE (("t10"."days" > 1000) AND ("t10"."amount" IS NOT NULL))) AS "_f8" FROM (SELECT count(*) FILTER (WHERE "t5"."book_id" IN (SELECT "t6"."id" FROM "public"."Book" AS "t6" WHERE ("t6"."year" < 1900))) AS "_a5", count(*) AS "_a6", count(*) FILTER (WHERE "t5"."member_id" IN (SELECT "t9"."id" FROM "public"."Member" AS "t9" WHERE ("t9"."email" = ($1)::text))) AS "_a7" FROM "public"."Loan" AS "t5") AS "_p0" OFFSET 0) AS _obj
