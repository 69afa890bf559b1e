WITH "_for_e" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(($1)::text[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::text AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_e"."v" AS "_outer", "_for_e"."v" AS "name", "_for_e"."v" AS "email", (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')) AS "best_friend_id"
FROM "_for_e"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name", "email", "best_friend_id")
SELECT "id", "name", "email", "best_friend_id" FROM (
SELECT "_proposed".*, count(*) OVER (PARTITION BY "_proposed"."email") AS "_times"
FROM (
SELECT "id", "name", "email", "best_friend_id" FROM "_for_dml__rows"
) AS "_proposed"("id", "name", "email", "best_friend_id")
) AS "_proposed"
WHERE CASE WHEN "_times" = 1 THEN TRUE ELSE "_zorva".assert(FALSE, 'object of default::User with email ' || quote_nullable("_proposed"."email"::text) || ' is written by more than one iteration of the for loop: nothing was written') END ON CONFLICT ("email") DO UPDATE SET "name" = ("User"."name" || '+'), "best_friend_id" = (SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE ("t2"."email" = (SELECT "_for_dml__rows"."_outer" FROM "_for_dml__rows" WHERE "_for_dml__rows"."id" = EXCLUDED."id")))
RETURNING *
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
