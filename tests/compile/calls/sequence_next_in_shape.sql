SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (nextval('"public"."OrderNumber_seq"') > 0)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
