WITH "_for_a" AS (
SELECT * FROM (SELECT *, count(*) OVER (PARTITION BY "v") AS "_times" FROM (VALUES ('bob'::text)) AS "_for_a"("v")) AS "_for_a"
WHERE _zorva.assert("_for_a"."_times" = 1, 'for-loop over a repeated value: its body nests a statement joined back to each iteration by the value, so each value may appear only once')
),
"_for_b" AS (
SELECT "_for_a"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a", (VALUES (7::int8)) AS "_vals"("v")
),
"_nested_dml_0__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."_outer" AS "_outer", "_for_b"."v" AS "_iter", "_for_b"."_outer" AS "name", ("_for_b"."_outer" || '@x') AS "email"
FROM "_for_b"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name", "email")
SELECT "id", "name", "email" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."email") AS "_times"
FROM (
SELECT "id", "name", "email" FROM "_nested_dml_0__rows"
) AS "_proposed"("id", "name", "email")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of default::User with email ' || quote_nullable("_proposed"."email"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("email") DO UPDATE SET "name" = ((SELECT "_nested_dml_0__rows"."_outer" FROM "_nested_dml_0__rows" WHERE "_nested_dml_0__rows"."id" = EXCLUDED."id") || ((SELECT "_nested_dml_0__rows"."_iter" FROM "_nested_dml_0__rows" WHERE "_nested_dml_0__rows"."id" = EXCLUDED."id"))::text)
RETURNING *
),
"_nested_dml_0" AS (
SELECT "_nested_dml_0__ids".*, "_nested_dml_0__rows"."_outer" AS "_outer___nested_dml_0" FROM "_nested_dml_0__ids" JOIN "_nested_dml_0__rows" ON ("_nested_dml_0__rows"."id" = "_nested_dml_0__ids"."id" OR ("_nested_dml_0__rows"."email" = "_nested_dml_0__ids"."email"))
)
SELECT "_body".result
FROM "_for_a"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text,
        "t1"."age"::int8
    ) AS result
    FROM (SELECT * FROM "_nested_dml_0" WHERE "_nested_dml_0"."_outer___nested_dml_0" = "_for_a"."v") AS "t1"
) AS "_body"
