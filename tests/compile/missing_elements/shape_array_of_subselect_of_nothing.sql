SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN (((SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL))) IS NOT NULL) AND ("t0"."age" IS NOT NULL)) THEN ARRAY[(SELECT "t1"."age"
FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'cy') AND ("t1"."age" IS NOT NULL))), "t0"."age"] ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['ann', 'cy']))
ORDER BY "t0"."name" ASC
