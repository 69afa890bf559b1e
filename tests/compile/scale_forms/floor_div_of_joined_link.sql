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
WHERE EXISTS((SELECT 1
FROM "public"."Book" AS "t2"
WHERE (("t2"."id" = "t0"."book_id") AND (((("t2"."year")::int8 / (10) - (("t2"."year") % (10) < 0)::int4) % 10) = 6))))
ORDER BY "t0"."due" ASC, "t1"."title" ASC
