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
    WHERE "t0"."best_friend_id" = "t1"."id" AND EXISTS (SELECT 1 OFFSET (($1)::int8) LIMIT (($2)::int8)))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
