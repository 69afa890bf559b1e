INSERT INTO "public"."User" ("name", "nick") VALUES ('a', ('a' || '!'))
RETURNING ROW(
    "id"::uuid
) AS result
