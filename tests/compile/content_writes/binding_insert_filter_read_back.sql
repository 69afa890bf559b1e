WITH
"w__ids" AS (
INSERT INTO "public"."User" ("id", "name") VALUES (('00000000-0000-0000-0000-0000000000e9')::uuid, 'x')
RETURNING *
),
"w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = ANY(ARRAY['eve', 'cy']))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text
) AS result
FROM "w" AS "t2"
WHERE ('eve' = ANY(ARRAY(SELECT "t4"."name" FROM (SELECT (t2).*) AS "t3"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__ml_add_0") UNION ALL SELECT * FROM "w__ml_add_0") AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t2"."id"))))
