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
WHERE (((floor((length("t1"."email")::int8)::numeric(39,20) / (2)))::int8 = 2) AND (NOT (COALESCE("t1"."nick", 'x') = 'mm')))
ORDER BY "t1"."email" ASC NULLS LAST, "t0"."due" DESC
