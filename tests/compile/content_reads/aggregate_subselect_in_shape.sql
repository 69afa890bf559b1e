SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT (
    'default::Tag'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."Tag" AS "t1") _agg)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
