SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END,
    CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."name", "t0"."age") ELSE NULL END,
    CASE WHEN ("t0"."email" IS NOT NULL) THEN ROW("t0"."email", 1) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
