WITH
"_for_x"("v") AS (VALUES ('bob'::text), ('cy'::text)),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '!') AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id"
),
"r__ids" AS (
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "_nested_dml_0" ON "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v"
JOIN "public"."User" AS "t0" ON ("t0"."name" = "_for_x"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
JOIN "_nested_dml_0" ON "_nested_dml_0"."_outer___nested_dml_0" = "_for_x"."v"
ON ("t0"."name" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "best_friend_id" = "_nested_dml_0"."id"
RETURNING "t0".*
),
"r" AS (
    SELECT * FROM "r__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    (SELECT "t3"."name"
FROM "_nested_dml_0__ids" AS "t3"
WHERE ("t3"."id" = "t2"."best_friend_id"))
) AS result
FROM "r" AS "t2"
ORDER BY "t2"."name" ASC
