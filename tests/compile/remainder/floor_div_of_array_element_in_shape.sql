SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (floor(((CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END)[0 + 1])::numeric(39,20) / ((-7))))::int8
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['ann', 'cy']))
ORDER BY "t0"."name" ASC
