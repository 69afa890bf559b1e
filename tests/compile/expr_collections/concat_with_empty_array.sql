SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END IS NOT NULL) THEN (CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END || (ARRAY[]::text[])::int8[]) ELSE NULL END,
    ((ARRAY[]::text[])::text[] || ARRAY["t0"."name"]),
    ((ARRAY[1, 2])::int8[] || (ARRAY[]::text[])::int8[])
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)
ORDER BY "t0"."name" ASC
