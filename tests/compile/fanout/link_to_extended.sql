SELECT (
    'default::Team'::text,
    "t0"."id"::uuid,
    ARRAY(SELECT ROW(
            "t1"."__type__",
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record
    FROM "public"."Team.members" AS "jt"
    INNER JOIN (
    SELECT 'default::Person'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Employee"
) AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."Team" AS "t0"
