WITH "_for_a"("v") AS (VALUES ('bob'::text), ('dan'::text)),
"_for_b" AS (
SELECT "_for_a"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a", (VALUES (7::int8)) AS "_vals"("v")
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_b"."_outer" AS "_outer", "_for_b"."v" AS "_iter", "_for_b"."_outer" AS "name", ("_for_b"."_outer" || '@x') AS "email", "_for_b"."v" AS "age"
FROM "_for_b"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name", "email", "age")
SELECT "id", "name", "email", "age" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."email") AS "_times"
FROM (
SELECT "id", "name", "email", "age" FROM "_for_dml__rows"
) AS "_proposed"("id", "name", "email", "age")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of default::User with email ' || quote_nullable("_proposed"."email"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("email") DO UPDATE SET "name" = ((SELECT "_for_dml__rows"."_outer" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id") || ((SELECT "_for_dml__rows"."_iter" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id"))::text)
RETURNING *
),
"_for_dml" AS (
    SELECT * FROM "_for_dml__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml"
