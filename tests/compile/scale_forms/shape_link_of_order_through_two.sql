SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (
        'default::Book'::text,
        "t1"."id"::uuid,
        "t1"."title"::text,
        (SELECT (
        'default::Author'::text,
        "t2"."id"::uuid,
        "t2"."name"::text
    )
    FROM "public"."Author" AS "t2"
    WHERE "t1"."author_id" = "t2"."id")
    )
) AS result
FROM "public"."Loan" AS "t0"
JOIN "public"."Book" AS "t1" ON ("t1"."id" = "t0"."book_id")
LEFT JOIN "public"."Author" AS "t4" ON ("t4"."id" = "t1"."author_id")
ORDER BY "t4"."name" DESC NULLS LAST, "t0"."note" ASC
