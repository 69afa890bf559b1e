INSERT INTO "public"."Note" ("id", "slug", "tail", "key") VALUES (($1)::uuid, ((NULL)::text || '-'), (((NULL)::text || '-') || '+'), (($1)::uuid)::text)
RETURNING (
    'default::Note'::text,
    "id"::uuid
) AS result
