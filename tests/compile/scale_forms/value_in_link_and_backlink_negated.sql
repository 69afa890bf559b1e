SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE (NOT CASE WHEN (($1)::text IS NOT NULL) THEN (($1)::text = ANY(ARRAY(SELECT "t3"."email" FROM "public"."Loan" AS "t1"
JOIN "public"."Book" AS "t2" ON "t1"."book_id" = "t2"."id"
JOIN "public"."Member.wishlist" AS "t4" ON "t4"."target" = "t2"."id"
JOIN "public"."Member" AS "t3" ON "t3"."id" = "t4"."source"
WHERE ("t1"."id" = "t0"."id")))) ELSE NULL END)
ORDER BY "t0"."note" ASC
