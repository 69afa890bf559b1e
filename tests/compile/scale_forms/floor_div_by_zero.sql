SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (floor(("t0"."due")::numeric(39,20) / (("t0"."due" - "t0"."due"))))::int8
) AS result
FROM "public"."Loan" AS "t0"
