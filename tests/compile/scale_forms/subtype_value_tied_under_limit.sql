SELECT ROW("t0"."amount") AS result
FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t0"
WHERE (("t0"."days" > 50) AND ("t0"."amount" IS NOT NULL))
ORDER BY "t0"."amount" DESC NULLS LAST
LIMIT 2
