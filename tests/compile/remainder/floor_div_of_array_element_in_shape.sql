SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (((CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END)[0 + 1])::int8 / ((-7)) - (((CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END)[0 + 1]) % ((-7)) > 0)::int4)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['ann', 'cy']))
ORDER BY "t0"."name" ASC
