SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Book" AS "t1"
WHERE (("t1"."id" = "t0"."book_id") AND EXISTS((SELECT 1
FROM "public"."Author" AS "t2"
WHERE (("t2"."id" = "t1"."author_id") AND ('Ann' = "t2"."name")))))))
ORDER BY "t0"."note" ASC
