SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    (SELECT count(*)
FROM "public"."Loan" AS "t2"
WHERE ("t2"."member_id" = "t0"."id"))
) AS result
FROM "public"."Member" AS "t0"
ORDER BY "t0"."email" ASC
