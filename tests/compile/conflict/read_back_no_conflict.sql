INSERT INTO "public"."User" ("name", "email") VALUES ('z', 'z@x') ON CONFLICT ("email") DO UPDATE SET "id" = "User"."id"
RETURNING ROW(
    "id"::uuid
) AS result
