WITH
"_w__ids" AS (
INSERT INTO "public"."Person" ("name", "fav_id") VALUES ('bo', (SELECT "t2"."id"
FROM "public"."Animal" AS "t2"
LIMIT 1))
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."Person.pets" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Animal" AS "t1") AS "_v"
ON CONFLICT DO NOTHING
RETURNING "source", "target"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::Person'::text,
    "id"::uuid
) AS result
FROM "_w"
