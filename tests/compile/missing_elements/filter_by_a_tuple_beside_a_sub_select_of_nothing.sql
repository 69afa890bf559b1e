SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE ((("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL)) AND (ROW("t1"."age", 1) = CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."age", 1) ELSE NULL END))))
