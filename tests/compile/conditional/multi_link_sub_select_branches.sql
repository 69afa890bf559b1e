WITH
"_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('k')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL ((SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE (("t1"."name" = 'ann') AND $1))
UNION ALL
(SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'bob') AND (NOT $1)))) AS "_v"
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
