INSERT INTO "public"."User" ("name", "nick") VALUES ('a', 'b')
RETURNING ROW(
    "id"::uuid
) AS result
