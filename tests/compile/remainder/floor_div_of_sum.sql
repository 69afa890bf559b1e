SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (floor((("t0"."age" + 1))::numeric(39,20) / ((-7))))::int8
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
