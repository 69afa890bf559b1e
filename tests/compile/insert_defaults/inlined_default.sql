INSERT INTO "public"."User" ("name", "nick") VALUES ('a', ('a' || '!'))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
