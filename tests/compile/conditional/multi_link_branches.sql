WITH "a" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
     "b" AS (
    SELECT * FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')
),
     "_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('k')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t2"."id", "_v"."id" FROM "_w__ids" AS "t2" CROSS JOIN LATERAL ((SELECT "t3"."id" FROM "a" AS "t3"
WHERE $1)
UNION ALL
(SELECT "t4"."id" FROM "b" AS "t4"
WHERE (NOT $1))) AS "_v"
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
