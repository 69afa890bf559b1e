SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    EXISTS((SELECT 1
FROM "public"."Member" AS "t1"
WHERE ("t1"."id" = "t0"."member_id")))
) AS result
FROM "public"."Loan" AS "t0"
ORDER BY "t0"."note" ASC
