WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Loan" AS "t0"
WHERE ("t0"."due" > 0)
)
SELECT ROW("t3"."name") AS result
FROM "public"."Tag" AS "t3"
WHERE EXISTS (SELECT 1 FROM "public"."Book.tags" AS "t4" WHERE "t3"."id" = "t4"."target" AND EXISTS (SELECT 1 FROM "_nested_dml_0" AS "t1" WHERE "t4"."source" = "t1"."book_id"))
GROUP BY "t3"."name"
