SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."Book.tags" AS "t1"
WHERE (("t1"."source" = "t0"."book_id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = 'space'))))))))
ORDER BY "t0"."note" ASC
