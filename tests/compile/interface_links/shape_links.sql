SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM "public"."A.tags" UNION ALL SELECT "source", "target" FROM "public"."B.tags" UNION ALL SELECT "source", "target" FROM "public"."C.tags") AS "jt"
    INNER JOIN "public"."Tag" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM (
    SELECT 'default::A'::text AS "__type__", "id", "title", "n" FROM "public"."A"
    UNION ALL
    SELECT 'default::B'::text AS "__type__", "id", "title", "n" FROM "public"."B"
    UNION ALL
    SELECT 'default::C'::text AS "__type__", "id", "title", "n" FROM "public"."C"
) AS "t0"
ORDER BY "t0"."id" ASC
