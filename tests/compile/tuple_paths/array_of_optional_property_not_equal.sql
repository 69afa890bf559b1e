SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END <> (ARRAY[30])::int8[])
