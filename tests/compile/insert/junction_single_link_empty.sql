INSERT INTO "public"."User" ("name") VALUES ('m')
RETURNING ROW(
    "id"::uuid
) AS result
