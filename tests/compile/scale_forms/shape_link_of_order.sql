SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (
        'default::Book'::text,
        "t1"."id"::uuid,
        "t1"."title"::text
    )
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON ("t1"."id" = "t0"."book_id")
ORDER BY "t1"."title" ASC, "t0"."note" ASC
LIMIT 3
