WITH "_for_x"("v") AS (VALUES ('red'::text), ('blue'::text), ('red'::text)),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", "_for_x"."v" AS "name"
FROM "_for_x"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Tag" ("id", "name")
SELECT "id", "name" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."name") AS "_times"
FROM (
SELECT "id", "name" FROM "_for_dml__rows"
) AS "_proposed"("id", "name")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of default::Tag with name ' || quote_nullable("_proposed"."name"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("name") DO UPDATE SET "color" = (SELECT "_for_dml__rows"."_outer" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id")
RETURNING *
)
SELECT (
    'default::Tag'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
