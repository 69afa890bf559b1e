SELECT ROW("t1"."name") AS result
FROM "public"."Team" AS "t0"
JOIN "public"."Team.members" AS "t2" ON "t2"."source" = "t0"."id"
JOIN (
    SELECT 'default::Person'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Employee"
) AS "t1" ON "t1"."id" = "t2"."target"
ORDER BY "t1"."name" ASC
