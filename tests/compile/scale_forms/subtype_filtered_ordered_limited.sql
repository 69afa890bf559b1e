SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."amount"::int4,
    "t0"."days"::int4
) AS result
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t0"
WHERE ("t0"."days" > 50)
ORDER BY "t0"."amount" DESC NULLS LAST
LIMIT 3
