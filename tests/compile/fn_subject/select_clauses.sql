SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."older"(1) AS "t0"
WHERE ("t0"."name" <> 'ann')
ORDER BY "t0"."name" DESC
OFFSET 0
LIMIT 5
