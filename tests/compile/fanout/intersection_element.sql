SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    "t1"."salary"
) AS result
FROM (
    SELECT 'default::Person'::text AS "__type__", "id", "name" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Pet'::text AS "__type__", "id", "name" FROM "public"."Pet"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name" FROM "public"."Employee"
) AS "t0"
LEFT JOIN "public"."Employee" AS "t1" ON ("t1"."id" = "t0"."id")
ORDER BY "t0"."name" ASC
