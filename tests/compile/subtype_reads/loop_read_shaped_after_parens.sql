SELECT "_body".result
FROM (VALUES ('ann'::text), ('dee'::text)) AS "_for_x"("v")
CROSS JOIN LATERAL (
    WITH
    "_nested_dml_0" AS (
        SELECT * FROM (
        SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
        UNION ALL
        SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
        ) AS "t1"
    WHERE ("t1"."name" = "_for_x"."v")
    )
    SELECT (
        "t0"."__type__",
        "t0"."id"::uuid,
        "t0"."name"::text
    ) AS result
    FROM "_nested_dml_0" AS "t0"
) AS "_body"
