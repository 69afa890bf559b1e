SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    CASE WHEN "t1"."id" IS NULL THEN NULL ELSE (
        'default::Member'::text,
        "t1"."id"::uuid,
        "t1"."email"::text
    ) END
) AS result
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t1" ON ("t1"."id" = "t0"."member_id")
WHERE ((((length("t1"."email")::int8)::int8 / (2) - ((length("t1"."email")::int8) % (2) < 0)::int4) = 2) AND (NOT (COALESCE("t1"."nick", 'x') = 'mm')))
ORDER BY "t1"."email" ASC NULLS LAST, "t0"."due" DESC
