SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (floor((((SELECT "t1"."year"
FROM "public"."Book" AS "t1"
WHERE ("t1"."id" = "t0"."book_id")))::int8)::numeric(39,20) / (100)))::int8
) AS result
FROM "public"."Loan" AS "t0"
ORDER BY "t0"."note" ASC
