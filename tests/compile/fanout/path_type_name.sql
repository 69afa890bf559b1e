SELECT ROW("t0"."__type__") AS result
FROM (
    SELECT 'default::Person'::text AS "__type__" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__" FROM "public"."Employee"
) AS "t0"
WHERE ("t0"."__type__" IS NOT NULL)
ORDER BY "t0"."__type__" ASC NULLS LAST
