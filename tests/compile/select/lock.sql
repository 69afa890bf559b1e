SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
LIMIT 1
FOR NO KEY UPDATE SKIP LOCKED
