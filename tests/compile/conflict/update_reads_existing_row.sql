INSERT INTO "public"."User" ("name", "email", "age") VALUES ('x', 'ann@x', 1) ON CONFLICT ("email") DO UPDATE SET "age" = ("User"."age" + 1)
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
