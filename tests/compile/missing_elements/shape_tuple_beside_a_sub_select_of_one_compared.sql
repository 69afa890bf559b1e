SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT (ROW("t1"."age", 1) = CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."age", 1) ELSE NULL END) FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'ann') AND ("t1"."age" IS NOT NULL)))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['ann', 'bob']))
ORDER BY "t0"."name" ASC
