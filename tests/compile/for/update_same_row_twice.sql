WITH "_for_x"("v") AS (VALUES (1::int8), (2::int8))
MERGE INTO "public"."User" AS "t0"
USING "_for_x"
ON ("t0"."name" = 'ann')
WHEN MATCHED THEN UPDATE SET "age" = ("t0"."age" + "_for_x"."v")
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
