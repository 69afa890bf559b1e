INSERT INTO "public"."Item" ("name", "nums", "tags") VALUES ($1, CASE WHEN (($2)::int2 IS NOT NULL) THEN ARRAY[1, ($2)::int2] ELSE NULL END, CASE WHEN (($3)::text IS NOT NULL) THEN ARRAY[($3)::text, 'z'] ELSE NULL END)
RETURNING (
    'default::Item'::text,
    "id"::uuid
) AS result
