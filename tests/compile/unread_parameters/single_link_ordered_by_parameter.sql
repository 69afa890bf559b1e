WITH "_parameters" AS (SELECT $1::text)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN "t1"."id" IS NULL THEN NULL ELSE (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    ) END
) AS result
FROM "public"."User" AS "t0"
LEFT JOIN "public"."User" AS "t1" ON ("t1"."id" = "t0"."best_friend_id")
ORDER BY "t0"."name" ASC
