WITH
"b" AS (
    INSERT INTO "public"."User" (
    "id",
    "name"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000e1')::uuid,
    'x'
    )
    RETURNING *
)
SELECT "_body".result
FROM (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
) AS "_for_v"
CROSS JOIN LATERAL (
    SELECT (
        'default::User'::text,
        "t2"."id"::uuid,
        "t2"."name"::text
    ) AS result
    FROM "b" AS "t2"
    WHERE ("t2"."id" = "_for_v"."v")
) AS "_body"
