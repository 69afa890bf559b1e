UPDATE "public"."User" AS "t0"
SET "age" = (SELECT count(*) FROM (SELECT (
    'default::Tag'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."Tag" AS "t1"
WHERE ("t1"."color" IS NOT NULL)) _agg)
WHERE ("t0"."name" = 'cy')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
