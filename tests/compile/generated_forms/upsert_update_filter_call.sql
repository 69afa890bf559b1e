INSERT INTO "public"."User" ("name", "email") VALUES ('ann2', 'ann@x') ON CONFLICT ("email") DO UPDATE SET "age" = 1 WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t1"."id" = "User"."id") AND (strpos("t3"."name", 'n') != 0))))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
