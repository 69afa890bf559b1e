WITH
"b" AS (
    SELECT * FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
    ) AS "t0"
WHERE (("t0"."name" = 'ann') OR ("t0"."name" = 'dee'))
)
SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
) AS "_for_v"
CROSS JOIN LATERAL (
    SELECT (
        "t2"."__type__",
        "t2"."id"::uuid,
        "t2"."name"::text
    ) AS result
    FROM "b" AS "t2"
    WHERE ("t2"."id" = "_for_v"."v")
) AS "_body"
