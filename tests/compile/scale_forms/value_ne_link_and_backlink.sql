SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."Member.wishlist" AS "t1"
WHERE (("t1"."target" = "t0"."book_id") AND EXISTS((SELECT 1
FROM "public"."Member" AS "t2"
WHERE (("t2"."id" = "t1"."source") AND ("t2"."email" = ($1)::text)))))))) ELSE NULL END
ORDER BY "t0"."note" ASC
