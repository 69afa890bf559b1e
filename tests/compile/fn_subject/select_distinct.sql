SELECT DISTINCT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."older"(1) AS "t0"
