SELECT (
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
ORDER BY (SELECT "t1"."email"
FROM "public"."Member" AS "t1"
WHERE ("t1"."id" = "t0"."member_id")) ASC NULLS LAST, "t0"."note" ASC
