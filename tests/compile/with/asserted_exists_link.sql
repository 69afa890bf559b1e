SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT "_a"."v" FROM (SELECT (SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
)
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) AS "v") AS "_a"
                     WHERE cardinality("_zorva"."assert_exists"(ARRAY(SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
)
FROM "public"."User" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."best_friend_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id"))::text[])) >= 0)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
