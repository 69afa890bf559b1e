INSERT INTO "public"."Item" ("name", "day", "at", "ref", "code", "price") VALUES ('n', '2025-03-04', ($1)::timestamptz, ($2)::uuid, ($3)::text, ($4)::numeric)
RETURNING (
    'default::Item'::text,
    "id"::uuid
) AS result
