INSERT INTO "public"."User" ("id", "name") VALUES (($1)::uuid, 'a')
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
