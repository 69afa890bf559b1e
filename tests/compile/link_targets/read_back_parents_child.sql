WITH
"p" AS (
    INSERT INTO "public"."Person" (
    "name",
    "ride_id"
    ) VALUES (
    'bo',
    (SELECT "t1"."id"
FROM "public"."Bike" AS "t1"
LIMIT 1)
    )
    RETURNING *
)
SELECT ROW("t3"."name") AS result
FROM "p" AS "t2"
JOIN (
    SELECT 'default::Vehicle'::text AS "__type__", "id", "name" FROM "public"."Vehicle"
    UNION ALL
    SELECT 'default::Car'::text AS "__type__", "id", "name" FROM "public"."Car"
    UNION ALL
    SELECT 'default::Bike'::text AS "__type__", "id", "name" FROM "public"."Bike"
) AS "t3" ON "t2"."ride_id" = "t3"."id"
WHERE ("t3"."name" IS NOT NULL)
