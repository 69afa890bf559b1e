SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    ARRAY(SELECT ROW(
            'default::Loan'::text,
            "t1"."id"::uuid,
            "t1"."note"::text
        )::record
    FROM "public"."Loan" AS "t1"
    WHERE "t1"."member_id" = "t0".id AND EXISTS((SELECT 1
FROM "public"."Book" AS "t2"
WHERE (("t2"."id" = "t1"."book_id") AND ("t2"."title" = 'Dune'))))
ORDER BY "t1"."note" ASC)
) AS result
FROM "public"."Member" AS "t0"
ORDER BY "t0"."email" ASC
