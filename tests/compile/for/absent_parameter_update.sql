WITH "_for_a" AS (
SELECT "v" FROM (VALUES (($1)::int8::int8)) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL
)
MERGE INTO "public"."User" AS "t0"
USING "_for_a"
ON ("t0"."name" = 'bob')
WHEN MATCHED THEN UPDATE SET "age" = "_for_a"."v"
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
