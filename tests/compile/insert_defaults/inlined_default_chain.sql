INSERT INTO "public"."Note" ("id", "title", "slug", "tail", "key") VALUES (($1)::uuid, $2, ($2 || '-'), (($2 || '-') || '+'), (($1)::uuid)::text)
RETURNING (
    'default::Note'::text,
    "id"::uuid
) AS result
