WITH "_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
    ) AS _src
)
MERGE INTO "public"."User" AS "t1"
USING "_for_u"
ON ("t1"."id" = "_for_u"."v")
WHEN MATCHED THEN UPDATE SET "age" = 5
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
