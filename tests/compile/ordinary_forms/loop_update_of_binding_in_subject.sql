WITH
"b" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
),
"_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
),
"_nested_dml_0__ids" AS (
MERGE INTO "public"."User" AS "t2"
USING (SELECT * FROM "_for_u" WHERE NOT EXISTS (SELECT FROM "_for_u"
JOIN "public"."User" AS "t2" ON ("t2"."id" = "_for_u"."v")
GROUP BY "t2"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t2"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_u"
ON ("t2"."id" = "_for_u"."v")
WHEN MATCHED THEN UPDATE SET "age" = 1
RETURNING "t2".*
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t3"."id"::uuid,
    "t3"."name"::text,
    "t3"."age"::int8
) AS result
FROM "_nested_dml_0" AS "t3"
