SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (("t0"."due")::int8 / (2) - (("t0"."due") % (2) < 0)::int4),
    (("t0"."due")::int8 / ((-2)) - (("t0"."due") % ((-2)) > 0)::int4),
    ((7)::int8 / ("t0"."due") - ((7) % ("t0"."due") <> 0 AND ((7) % ("t0"."due") < 0) <> (("t0"."due") < 0))::int4)
) AS result
FROM "public"."Loan" AS "t0"
WHERE ("t0"."due" <> 0)
ORDER BY "t0"."note" ASC
