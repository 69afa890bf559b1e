WITH "_for_a" AS (
SELECT "v" FROM (VALUES (($1)::int8::int8)) AS "_vals"("v")
WHERE "v" IS DISTINCT FROM NULL
)
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_a" WHERE NOT EXISTS (SELECT FROM "_for_a"
JOIN "public"."User" AS "t0" ON ("t0"."name" = 'bob')
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_a"
ON ("t0"."name" = 'bob')
WHEN MATCHED THEN UPDATE SET "age" = "_for_a"."v"
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
