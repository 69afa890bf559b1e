WITH "_for_t" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_t"."v" AS "_outer", "_for_t"."v" AS "name"
FROM "_for_t"
),
"_for_dml__ids" AS (
INSERT INTO "library"."Tag" ("id", "name")
SELECT "id", "name" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."name") AS "_times"
FROM (
SELECT "id", "name" FROM "_for_dml__rows"
) AS "_proposed"("id", "name")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of library::Tag with name ' || quote_nullable("_proposed"."name"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("name") DO UPDATE SET "name" = ((SELECT "_for_dml__rows"."_outer" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id") || '!')
RETURNING *
)
SELECT (
    'library::Tag'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
