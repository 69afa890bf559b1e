SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON ("t1"."id" = "t0"."book_id")
JOIN "public"."Publisher" AS "t2" ON ("t2"."id" = "t1"."publisher_id")
LEFT JOIN "public"."Author" AS "t4" ON ("t4"."id" = "t1"."author_id")
ORDER BY "t2"."name" ASC NULLS LAST, "t4"."name" ASC NULLS LAST, "t1"."title" ASC, "t0"."note" ASC
