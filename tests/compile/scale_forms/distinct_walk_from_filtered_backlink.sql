WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."Book" AS "t0"
WHERE ("t0"."year" > 1900)
)
SELECT DISTINCT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t3"."email" FROM "_nested_dml_0" AS "t1"
JOIN "public"."Loan" AS "t2" ON "t2"."book_id" = "t1"."id"
JOIN "public"."Member" AS "t3" ON "t2"."member_id" = "t3"."id")) AS v OFFSET 0) AS _scalar
) AS "_distinct"
