WITH "_for_x"("v") AS (VALUES (1::int8), (2::int8))
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "public"."User" AS "t0" ON ("t0"."name" = 'ann')
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t0"."name" = 'ann')
WHEN MATCHED THEN UPDATE SET "age" = ("t0"."age" + "_for_x"."v")
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
