SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t1" ON ("t1"."id" = "t0"."member_id")
LEFT JOIN "public"."Book" AS "t2" ON ("t2"."id" = "t0"."book_id")
ORDER BY "t1"."email" DESC NULLS LAST, "t2"."title" ASC NULLS LAST, "t0"."note" ASC
