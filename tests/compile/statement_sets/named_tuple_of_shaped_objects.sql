SELECT ((SELECT (
        'default::User'::text,
        "t0"."id"::uuid,
        "t0"."name"::text
    )
    FROM "public"."User" AS "t0"
WHERE ("t0"."id" = "t1"."v")), 1) AS result FROM (SELECT unnest(ARRAY(SELECT "t0"."id" FROM "public"."User" AS "t0")) AS "v") AS "t1"
