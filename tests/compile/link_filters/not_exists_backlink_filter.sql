SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text
) AS result
FROM "public"."Member" AS "t0"
WHERE (NOT EXISTS((SELECT "t2"."id"
FROM "public"."Loan" AS "t2"
WHERE (("t2"."member_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Book" AS "t3"
WHERE (("t3"."id" = "t2"."book_id") AND EXISTS((SELECT 1
FROM "public"."Author" AS "t4"
WHERE (("t4"."id" = "t3"."author_id") AND ("t4"."name" = 'Ann')))))))))))
ORDER BY "t0"."email" ASC
