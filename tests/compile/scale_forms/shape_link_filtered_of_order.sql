SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text,
    (SELECT (
        'default::Member'::text,
        "t1"."id"::uuid,
        "t1"."email"::text
    )
    FROM "public"."Member" AS "t1"
    WHERE "t0"."member_id" = "t1"."id" AND ("t1"."nick" = 'kk'))
) AS result
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t2" ON ("t2"."id" = "t0"."member_id")
ORDER BY "t2"."email" ASC NULLS LAST, "t0"."note" ASC
