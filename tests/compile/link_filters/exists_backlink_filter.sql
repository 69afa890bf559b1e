SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text
) AS result
FROM "public"."Member" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Loan" AS "t1"
WHERE (("t1"."member_id" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Book" AS "t2"
WHERE (("t2"."id" = "t1"."book_id") AND EXISTS((SELECT 1
FROM "public"."Author" AS "t3"
WHERE (("t3"."id" = "t2"."author_id") AND ("t3"."name" = 'Bo'))))))))))
ORDER BY "t0"."email" ASC
