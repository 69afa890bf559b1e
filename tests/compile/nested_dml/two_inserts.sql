WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'fay'
    )
    RETURNING *
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'eve'
    )
    RETURNING *
),
"_w__ids" AS (
INSERT INTO "public"."User" ("name", "best_friend_id") SELECT 'dan', "_nested_dml_1"."id" FROM "_nested_dml_1"
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "_s"."id" FROM "_nested_dml_0" AS "_s")
UNION ALL
(SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'ann'))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
