WITH "__global__other::only_other" AS (SELECT $1::int4 AS "value")
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" > ($1::int4))
