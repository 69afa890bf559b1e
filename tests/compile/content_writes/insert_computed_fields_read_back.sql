WITH
"_nested_dml_0" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'zz'
    )
    RETURNING *
),
"_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name", "best_friend_id") SELECT ('00000000-0000-0000-0000-0000000000e9')::uuid, 'x', "_nested_dml_0"."id" FROM "_nested_dml_0"
RETURNING *
),
"_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'dee')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_add_0") UNION ALL SELECT * FROM "_dml__ml_add_0") AS "t4"
WHERE ("t4"."source" = "t0"."id")) _agg),
    ARRAY(SELECT "t6"."name" FROM (SELECT (t0).*) AS "t5"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_add_0") UNION ALL SELECT * FROM "_dml__ml_add_0") AS "t7" ON "t7"."source" = "t5"."id"
JOIN "public"."User" AS "t6" ON "t6"."id" = "t7"."target"
WHERE ("t5"."id" = "t0"."id")),
    ARRAY(SELECT "t11"."name" FROM (SELECT (t0).*) AS "t8"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_add_0") UNION ALL SELECT * FROM "_dml__ml_add_0") AS "t10" ON "t10"."source" = "t8"."id"
JOIN "public"."User" AS "t9" ON "t9"."id" = "t10"."target"
JOIN "public"."User" AS "t11" ON "t9"."best_friend_id" = "t11"."id"
WHERE ("t8"."id" = "t0"."id")),
    (SELECT "t12"."name"
FROM "_nested_dml_0" AS "t12"
WHERE ("t12"."id" = "t0"."best_friend_id"))
) AS result
FROM "_dml" AS "t0"
