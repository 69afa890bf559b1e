INSERT INTO "public"."Note" ("body", "code") VALUES (E'p\\q', 'new')
RETURNING (
    'default::Note'::text,
    "id"::uuid
) AS result
