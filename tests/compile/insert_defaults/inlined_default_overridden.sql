INSERT INTO "public"."User" ("name", "nick") VALUES ('a', 'b')
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
