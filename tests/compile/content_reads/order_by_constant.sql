SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."Tag" AS "t0"
ORDER BY "t0"."name" DESC
