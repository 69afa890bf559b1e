SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t1"."id"::uuid,
            "t1"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM "public"."A.tags" UNION ALL SELECT "source", "target" FROM "shop"."X.tags") AS "jt"
    INNER JOIN "public"."Tag" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM (
    SELECT 'default::A'::text AS "__type__", "id", "title" FROM "public"."A"
    UNION ALL
    SELECT 'shop::X'::text AS "__type__", "id", "title" FROM "shop"."X"
) AS "t0"
ORDER BY "t0"."title" ASC NULLS LAST
