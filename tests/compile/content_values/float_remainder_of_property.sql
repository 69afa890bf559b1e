SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (((("t0"."score")::text)::numeric % (2)::numeric))::float8
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
