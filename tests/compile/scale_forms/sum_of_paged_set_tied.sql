SELECT ROW("_f0", "_f1") AS result, "_f0" AS "two", "_f1" AS "n" FROM (SELECT (SELECT coalesce(sum("_s"."v"), 0) FROM unnest(ARRAY(SELECT "t0"."amount" FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t0"
WHERE ("t0"."amount" IS NOT NULL)
ORDER BY "t0"."amount" ASC NULLS LAST
LIMIT 2)) AS "_s"("v")) AS "_f0", (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t1"."amount" FROM (
    SELECT 'default::LateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."LateFee"
    UNION ALL
    SELECT 'default::VeryLateFee'::text AS "__type__", "id", "amount", "days", "loan_id" FROM "public"."VeryLateFee"
) AS "t1"
WHERE ("t1"."amount" IS NOT NULL)
ORDER BY "t1"."amount" ASC NULLS LAST
LIMIT 2)) AS "_s"("v")) AS "_f1" OFFSET 0) AS _obj
