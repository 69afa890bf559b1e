SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN ("t0"."age" IS NOT NULL) THEN (ROW("t0"."name", "t0"."age") <> ROW('ann', 30)) ELSE NULL END
