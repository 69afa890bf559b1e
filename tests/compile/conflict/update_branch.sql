INSERT INTO "public"."User" ("name", "email") VALUES ('x', 'ann@x') ON CONFLICT ("email") DO UPDATE SET "name" = 'ann2'
RETURNING ROW(
    "id"::uuid
) AS result
