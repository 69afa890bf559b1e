SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    COALESCE("_value0"."v", 0)
) AS result
FROM "public"."Book" AS "t0"
LEFT JOIN (SELECT "t2"."book_id" AS "k", count(*) AS "v"
FROM "public"."Loan" AS "t2"
GROUP BY 1) AS "_value0" ON "_value0"."k" = "t0"."id"
ORDER BY (COALESCE("_value0"."v", 0)) DESC NULLS LAST, "t0"."title" ASC
