INSERT INTO "public"."User" ("name") VALUES ('a')
RETURNING ROW(
    "id"::uuid
) AS result
