WITH
"_nested_dml_0__ids" AS (
INSERT INTO "public"."User" ("id", "name") VALUES (('00000000-0000-0000-0000-0000000000e1')::uuid, 'a')
RETURNING *
),
"_nested_dml_0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
),
"_nested_dml_1" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'bb'
    )
    RETURNING *
),
"_nested_dml_2__ids" AS (
INSERT INTO "public"."User" ("id", "name", "best_friend_id") SELECT ('00000000-0000-0000-0000-0000000000e2')::uuid, 'b', "_nested_dml_1"."id" FROM "_nested_dml_1"
RETURNING *
),
"_nested_dml_2__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t2"."id", "_v"."id" FROM "_nested_dml_2__ids" AS "t2" CROSS JOIN LATERAL (SELECT "t3"."id" FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'cy')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_nested_dml_2" AS (
    SELECT * FROM "_nested_dml_2__ids"
)
SELECT (
    'default::User'::text,
    "t5"."id"::uuid,
    "t5"."name"::text,
    ARRAY(SELECT "t7"."name" FROM (SELECT (t5).*) AS "t6"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__ml_add_0" UNION ALL SELECT "source", "target" FROM "_nested_dml_2__ml_add_0") UNION ALL SELECT * FROM "_nested_dml_0__ml_add_0" UNION ALL SELECT * FROM "_nested_dml_2__ml_add_0") AS "t8" ON "t8"."source" = "t6"."id"
JOIN "public"."User" AS "t7" ON "t7"."id" = "t8"."target"
WHERE ("t6"."id" = "t5"."id")),
    (SELECT "t9"."name"
FROM (SELECT * FROM "public"."User" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "_nested_dml_1") UNION ALL SELECT * FROM "_nested_dml_1") AS "t9"
WHERE ("t9"."id" = "t5"."best_friend_id"))
) AS result
FROM (
    SELECT * FROM "_nested_dml_0"
    UNION ALL
    SELECT * FROM "_nested_dml_2"
) AS "t5"
ORDER BY "t5"."name" ASC
