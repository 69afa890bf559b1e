SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE (NOT ((SELECT "t1"."email"
FROM "public"."Member" AS "t1"
WHERE ("t1"."id" = "t0"."member_id")) = 'kim@x'))
ORDER BY "t0"."note" ASC
