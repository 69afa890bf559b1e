INSERT INTO "public"."User" ("name", "age", "best_friend_id") VALUES ('e', NULL, NULL)
RETURNING ROW(
    "id"::uuid
) AS result
