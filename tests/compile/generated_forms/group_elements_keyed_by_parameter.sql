SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS "result"
FROM "public"."Post" AS "t0"
WHERE (num_nulls(($1)::text) >= 0)
