INSERT INTO "public"."User" ("name", "email", "age", "best_friend_id") VALUES ('ann2', 'ann@x', 5, (SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob'))) ON CONFLICT ("email") DO UPDATE SET "age" = ("User"."age" + 1), "best_friend_id" = (SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'cy'))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
