SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (("t0"."due")::int8 / (("t0"."due" - "t0"."due")) - (("t0"."due") % (("t0"."due" - "t0"."due")) <> 0 AND (("t0"."due") % (("t0"."due" - "t0"."due")) < 0) <> ((("t0"."due" - "t0"."due")) < 0))::int4)
) AS result
FROM "public"."Loan" AS "t0"
