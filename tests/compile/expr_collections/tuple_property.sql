SELECT (
    'default::Note'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    "t0"."pair"
) AS result
FROM "public"."Note" AS "t0"
