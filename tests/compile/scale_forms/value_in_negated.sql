SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE (NOT CASE WHEN (($1)::text IS NOT NULL) THEN (($1)::text = ANY(ARRAY(SELECT "t2"."name" FROM "public"."Book" AS "t1"
JOIN "public"."Book.tags" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."book_id")))) ELSE NULL END)
ORDER BY "t0"."note" ASC
