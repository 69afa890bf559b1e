INSERT INTO "public"."Tray" ("name", "slots") VALUES ('t', CASE WHEN (($1)::int8 IS NOT NULL) THEN ARRAY[1, ($1)::int8] ELSE NULL END)
RETURNING (
    'default::Tray'::text,
    "id"::uuid
) AS result
