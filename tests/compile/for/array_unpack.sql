WITH "_for_x" AS (
    SELECT unnest(ARRAY(SELECT v FROM unnest(ARRAY[1, 2]::int8[]) AS _a(v) WHERE v IS DISTINCT FROM NULL))::int8 AS v
)
INSERT INTO "public"."User" ("name")
SELECT ("_for_x"."v")::text FROM "_for_x"
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
