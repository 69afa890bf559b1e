WITH "_for_x"("v") AS (VALUES ('a'::text), ('a'::text))
INSERT INTO "public"."Tag" ("name")
SELECT "name" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."name") AS "_times"
FROM (
SELECT "_for_x"."v" FROM "_for_x"
) AS "_proposed"("name")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of default::Tag with name ' || quote_nullable("_proposed"."name"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("name") DO UPDATE SET "color" = 'c'
RETURNING (
    'default::Tag'::text,
    "id"::uuid
) AS result
