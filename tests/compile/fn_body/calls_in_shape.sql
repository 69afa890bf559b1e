WITH "__global__default::current_user" AS (SELECT $1::text AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "public"."who"(jsonb_build_object('default::current_user', ($1::text))),
    "public"."greet"(("t0"."name")::text)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC NULLS LAST
