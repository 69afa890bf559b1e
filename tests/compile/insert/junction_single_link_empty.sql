INSERT INTO "public"."User" ("name") VALUES ('m')
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
