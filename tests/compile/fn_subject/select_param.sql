SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."older"(($1)::int8) AS "t0"
ORDER BY "t0"."name" ASC
