WITH
"_for_x"("v") AS (VALUES (2::int8), (30::int8)),
"_nested_dml_0__ids" AS (
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_x" WHERE NOT EXISTS (SELECT FROM "_for_x"
JOIN "public"."User" AS "t0" ON ("t0"."age" = "_for_x"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_x"
ON ("t0"."age" = "_for_x"."v")
WHEN MATCHED THEN UPDATE SET "name" = ("t0"."name" || '!')
RETURNING "t0".*
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result
FROM "_nested_dml_0" AS "t1"
