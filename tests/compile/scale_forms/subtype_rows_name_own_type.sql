SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."amount"::int4
) AS result
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t0"
ORDER BY "t0"."amount" ASC NULLS LAST, "t0"."days" ASC NULLS LAST
