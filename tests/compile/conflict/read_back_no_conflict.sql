INSERT INTO "public"."User" ("name", "email") VALUES ('z', 'z@x') ON CONFLICT ("email") DO UPDATE SET "id" = "User"."id"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
