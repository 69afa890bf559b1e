INSERT INTO "public"."User" ("name") VALUES ($1)
RETURNING ROW(
    "id"::uuid
) AS result
