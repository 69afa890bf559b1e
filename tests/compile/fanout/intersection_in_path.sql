SELECT ROW("t1"."salary") AS result
FROM (
    SELECT 'default::Person'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Employee"
) AS "t0"
JOIN "public"."Employee" AS "t1" ON "t0"."id" = "t1"."id"
