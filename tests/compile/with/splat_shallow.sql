SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
