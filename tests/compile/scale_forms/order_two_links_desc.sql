SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON ("t1"."id" = "t0"."book_id")
LEFT JOIN "public"."Author" AS "t2" ON ("t2"."id" = "t1"."author_id")
ORDER BY "t2"."name" DESC NULLS LAST, "t0"."note" ASC
