SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t1" ON ("t1"."id" = "t0"."member_id")
WHERE ("t1"."nick" IS NOT DISTINCT FROM (NULL)::text)
ORDER BY "t0"."note" ASC
