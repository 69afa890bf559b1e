INSERT INTO "public"."User" ("name") VALUES ('a')
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
