WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg)
) AS result
FROM "u" AS "t2"
