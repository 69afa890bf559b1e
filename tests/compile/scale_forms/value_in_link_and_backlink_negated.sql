SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE (NOT CASE WHEN (($1)::text IS NOT NULL) THEN (($1)::text = ANY(ARRAY(SELECT "t2"."email" FROM "public"."Member.wishlist" AS "t3"
JOIN "public"."Member" AS "t2" ON "t3"."source" = "t2"."id"
WHERE ("t3"."target" = "t0"."book_id")))) ELSE NULL END)
ORDER BY "t0"."note" ASC
