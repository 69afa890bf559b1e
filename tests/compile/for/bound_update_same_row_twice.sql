WITH
"_for_x"("v") AS (VALUES ('ann'::text), ('bob'::text), ('ann'::text)),
"r__ids" AS (
MERGE INTO "public"."User" AS "t0"
USING "_for_x"
ON ("t0"."name" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "email" = ("_for_x"."v" || '@y')
RETURNING "t0".*
),
"r" AS (
    SELECT * FROM "r__ids"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "r" AS "t1"
