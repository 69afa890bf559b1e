SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Book" AS "t1"
WHERE (("t1"."id" = "t0"."book_id") AND CASE WHEN (($1)::text IS NOT NULL) THEN (NOT EXISTS((SELECT 1
FROM "public"."Book.tags" AS "t2"
WHERE (("t2"."source" = "t1"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND (($1)::text = "t3"."name")))))))) ELSE NULL END)))
ORDER BY "t0"."note" ASC
