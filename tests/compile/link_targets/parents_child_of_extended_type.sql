WITH
"_w__ids" AS (
INSERT INTO "public"."Person" ("name", "ride_id") VALUES ('bo', (SELECT "t2"."id"
FROM "public"."Bike" AS "t2"
LIMIT 1))
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."Person.rides" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::Vehicle'::text AS "__type__", "id", "name" FROM "public"."Vehicle"
    UNION ALL
    SELECT 'default::Car'::text AS "__type__", "id", "name" FROM "public"."Car"
    UNION ALL
    SELECT 'default::Bike'::text AS "__type__", "id", "name" FROM "public"."Bike"
) AS "t1"
WHERE ("t1"."name" <> 'cart')) AS "_v"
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
