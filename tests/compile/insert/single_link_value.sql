INSERT INTO "public"."User" ("name", "best_friend_id") VALUES ('dan', (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
