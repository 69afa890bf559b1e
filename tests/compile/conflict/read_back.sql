INSERT INTO "public"."User" ("name", "email") VALUES ('x', 'ann@x') ON CONFLICT ("email") DO UPDATE SET "id" = "User"."id"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
