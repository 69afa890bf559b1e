INSERT INTO "public"."User" ("name", "email") VALUES ('ann2', 'ann@x') ON CONFLICT ("email") DO UPDATE SET "age" = 1 WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "User"."best_friend_id") AND (strpos("t2"."name", 'n') != 0))))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
