WITH "_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
    ) AS _src
)
UPDATE "public"."User" AS "t1"
SET "age" = 5
FROM "_for_u"
WHERE ("t1"."id" = "_for_u"."v")
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
