SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t1" ON ("t1"."id" = "t0"."member_id")
ORDER BY "t1"."nick" ASC NULLS LAST, "t1"."email" ASC NULLS LAST, "t0"."note" ASC
LIMIT 4
