INSERT INTO "public"."User" ("name", "email") VALUES ('x', 'ann@x') ON CONFLICT DO NOTHING
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
