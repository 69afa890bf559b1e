WITH
"b" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 20)
),
"_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "b" AS "t1"
    ) AS _src
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."Post" ("title", "author_id")
SELECT 'x', "_for_u"."v" FROM "_for_u"
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::Post'::text,
    "t3"."id"::uuid,
    "t3"."title"::text,
    "t5"."name"
) AS result
FROM "_nested_dml_0" AS "t3"
LEFT JOIN "public"."User" AS "t5" ON ("t5"."id" = "t3"."author_id")
ORDER BY "t5"."name" ASC
