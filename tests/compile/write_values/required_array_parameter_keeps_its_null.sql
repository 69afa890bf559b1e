INSERT INTO "public"."Tray" ("name", "slots") VALUES ('t', ($1)::int8[])
RETURNING (
    'default::Tray'::text,
    "id"::uuid
) AS result
