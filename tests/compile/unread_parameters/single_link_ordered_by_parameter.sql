WITH "_parameters" AS (SELECT $1::text)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT (
        'default::User'::text,
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM "public"."User" AS "t1"
    WHERE "t0"."best_friend_id" = "t1"."id")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
