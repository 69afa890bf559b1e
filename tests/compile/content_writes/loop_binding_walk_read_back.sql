WITH
"_for_x"("v") AS (VALUES ('bob'::text), ('cy'::text)),
"r__rows" AS (
SELECT uuidv7() AS "id", "_for_x"."v" AS "_outer", ("_for_x"."v" || '+') AS "name"
FROM "_for_x"
),
"r__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "r__rows"
RETURNING *
),
"r__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "r__ids" AS "t0" JOIN "r__rows" ON "r__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = "r__rows"."_outer")) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"r" AS (
    SELECT * FROM "r__ids"
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text
) AS result
FROM "r" AS "t2"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "r__ml_add_0") UNION ALL SELECT * FROM "r__ml_add_0") AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
ORDER BY "t3"."name" ASC
