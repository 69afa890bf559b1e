SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t2" ON ("t2"."id" = "t0"."book_id")
JOIN "public"."Publisher" AS "t3" ON ("t3"."id" = "t2"."publisher_id")
ORDER BY "t3"."name" ASC NULLS LAST, "t0"."note" DESC
