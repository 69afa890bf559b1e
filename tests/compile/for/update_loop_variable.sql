WITH "_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
    ) AS _src
)
MERGE INTO "public"."User" AS "t1"
USING (SELECT * FROM "_for_u" WHERE NOT EXISTS (SELECT FROM "_for_u"
JOIN "public"."User" AS "t1" ON ("t1"."id" = "_for_u"."v")
GROUP BY "t1"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t1"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_u"
ON ("t1"."id" = "_for_u"."v")
WHEN MATCHED THEN UPDATE SET "age" = 5
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
