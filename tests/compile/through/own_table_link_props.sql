SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t1"."id"::uuid,
            "t1"."name"::text,
            "jt"."weight"
        )::record
    FROM "public"."Tagging" AS "jt"
    INNER JOIN "public"."Tag" AS "t1"
    ON "t1".id = "jt"."tag_id"
    WHERE "jt"."person_id" = "t0".id
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
