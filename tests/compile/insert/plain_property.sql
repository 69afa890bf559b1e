INSERT INTO "public"."User" ("name") VALUES ($1)
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
