INSERT INTO "public"."User" ("id", "name") VALUES (($1)::uuid, 'a')
RETURNING ROW(
    "id"::uuid
) AS result
