SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM (
    SELECT 'default::Person'::text AS "__type__", "id", "name" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Pet'::text AS "__type__", "id", "name" FROM "public"."Pet"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name" FROM "public"."Employee"
) AS "t0"
ORDER BY "t0"."name" ASC
