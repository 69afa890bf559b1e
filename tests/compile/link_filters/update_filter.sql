UPDATE "public"."Loan" AS "t0"
SET "note" = 'due'
WHERE EXISTS((SELECT 1
FROM "public"."Member" AS "t1"
WHERE (("t1"."id" = "t0"."member_id") AND ("t1"."email" = 'lee@x'))))
RETURNING (
    'default::Loan'::text,
    "t0"."id"::uuid
) AS result
