WITH "_for_x"("v") AS (VALUES (1::int8), (2::int8), (3::int8))
INSERT INTO "public"."User" ("name")
SELECT ("_for_x"."v")::text FROM "_for_x"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
