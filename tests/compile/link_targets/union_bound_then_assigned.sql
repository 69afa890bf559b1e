WITH
"u" AS (
    SELECT * FROM (
    SELECT "__type__", "id", "name" FROM (
    SELECT 'default::Vehicle'::text AS "__type__", "id", "name" FROM "public"."Vehicle"
    UNION ALL
    SELECT 'default::Car'::text AS "__type__", "id", "name" FROM "public"."Car"
    UNION ALL
    SELECT 'default::Bike'::text AS "__type__", "id", "name" FROM "public"."Bike"
)
    UNION ALL
    SELECT 'default::Bike'::text AS "__type__", "id", "name" FROM "public"."Bike"
    ) AS "t0"
WHERE ("t0"."name" = 'fixie')
LIMIT 1
)
INSERT INTO "public"."Person" ("name", "ride_id") VALUES ('bo', (SELECT "id" FROM "u"))
RETURNING (
    'default::Person'::text,
    "id"::uuid
) AS result
