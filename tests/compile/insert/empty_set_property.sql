INSERT INTO "public"."User" ("name", "age", "best_friend_id") VALUES ('e', NULL, NULL)
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
