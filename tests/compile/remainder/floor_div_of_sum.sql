SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((("t0"."age" + 1))::int8 / ((-7)) - ((("t0"."age" + 1)) % ((-7)) > 0)::int4)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
