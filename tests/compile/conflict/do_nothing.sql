INSERT INTO "public"."User" ("name", "email") VALUES ('x', 'ann@x') ON CONFLICT ("email") DO NOTHING
RETURNING ROW(
    "id"::uuid
) AS result
