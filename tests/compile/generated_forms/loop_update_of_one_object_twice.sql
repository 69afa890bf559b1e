WITH "_for_u"("v") AS (VALUES (30::int8), (31::int8), (30::int8))
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_u" WHERE NOT EXISTS (SELECT FROM "_for_u"
JOIN "public"."User" AS "t0" ON ("t0"."age" = "_for_u"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_u"
ON ("t0"."age" = "_for_u"."v")
WHEN MATCHED THEN UPDATE SET "name" = ("t0"."name" || '!')
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
