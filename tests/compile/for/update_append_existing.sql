WITH "_for_x" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
    ) AS _src
),
"_ids" AS (
SELECT "t1".*, "_for_x"."v" AS "_iter" FROM "public"."User" AS "t1", "_for_x"
WHERE ("t1"."name" = 'ann')
),
"_ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "_ids"."id", "_ids"."_iter" FROM "_ids"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "_ids"."id"::uuid
) AS result
FROM "_ids"
