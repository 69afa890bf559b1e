SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    CASE WHEN ("t0"."views" > 5) THEN "t0"."status" ELSE 'draft' END
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
