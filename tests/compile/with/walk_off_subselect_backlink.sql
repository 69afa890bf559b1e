WITH
"_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
)
SELECT ROW("_f0") AS result, "_f0" AS "n" FROM (SELECT ARRAY(SELECT "t2"."name" FROM "_nested_dml_0" AS "t1"
JOIN "public"."User" AS "t2" ON "t2"."best_friend_id" = "t1"."id") AS "_f0" OFFSET 0) AS _obj
