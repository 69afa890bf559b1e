WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg)
) AS result
FROM "u" AS "t2"
ORDER BY "t2"."name" ASC
