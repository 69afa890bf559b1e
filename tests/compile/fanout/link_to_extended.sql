SELECT (
    'default::Team'::text,
    "t0"."id"::uuid,
    (SELECT COALESCE(
        array_agg(ROW(
            "t1"."__type__",
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record ORDER BY "t1"."name" ASC),
        ARRAY[]::record[]
    )
    FROM "public"."Team.members" AS "jt"
    INNER JOIN (
    SELECT 'default::Person'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Person"
    UNION ALL
    SELECT 'default::Employee'::text AS "__type__", "id", "name", "pet_id" FROM "public"."Employee"
) AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "public"."Team" AS "t0"
