SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."due"::int4,
    (
        'default::Book'::text,
        "t1"."id"::uuid,
        "t1"."title"::text
    )
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON ("t1"."id" = "t0"."book_id")
WHERE ((((("t1"."year")::int8) / (10) - ((("t1"."year")::int8) % (10) < 0)::int4) % 10) = 6)
ORDER BY "t0"."due" ASC, "t1"."title" ASC
