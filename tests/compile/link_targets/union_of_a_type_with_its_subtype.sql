INSERT INTO "public"."Person" ("name", "ride_id") VALUES ('bo', (SELECT "t1"."id"
FROM (
    SELECT 'default::Vehicle'::text AS "__type__", "id", "name" FROM "public"."Vehicle"
    UNION ALL
    SELECT 'default::Car'::text AS "__type__", "id", "name" FROM "public"."Car"
    UNION ALL
    SELECT 'default::Bike'::text AS "__type__", "id", "name" FROM "public"."Bike"
) AS "t1"
WHERE ("t1"."name" = 'mini')
LIMIT 1))
RETURNING (
    'default::Person'::text,
    "id"::uuid
) AS result
