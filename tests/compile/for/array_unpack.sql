WITH "_for_x" AS (
    SELECT unnest(ARRAY[1, 2])::int8 AS v
)
INSERT INTO "public"."User" ("name")
SELECT ("_for_x"."v")::text FROM "_for_x"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
