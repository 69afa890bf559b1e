SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Member" AS "t1"
WHERE (("t1"."id" = "t0"."member_id") AND ("t1"."email" = 'kim@x'))))
ORDER BY "t0"."note" ASC
