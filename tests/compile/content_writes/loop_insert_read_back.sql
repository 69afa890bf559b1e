WITH
"_for_x"("v") AS (VALUES (1::int8), (2::int8)),
"_nested_dml_0__rows" AS (
SELECT (('00000000-0000-0000-0000-0000000000e' || ("_for_x"."v")::text))::uuid AS "id", "_for_x"."v" AS "_outer", ('n' || ("_for_x"."v")::text) AS "name"
FROM "_for_x"
),
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name")
SELECT "id", "name" FROM "_nested_dml_0__rows"
RETURNING *
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_0__ids" AS "t0" JOIN "_nested_dml_0__rows" ON "_nested_dml_0__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."age" > (20 * "_nested_dml_0__rows"."_outer"))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg),
    ('bob' = ANY(ARRAY(SELECT "t5"."name" FROM (SELECT (t2).*) AS "t4"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0") AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."User" AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t2"."id"))))
) AS result
FROM "_nested_dml_0" AS "t2"
ORDER BY "t2"."name" ASC
