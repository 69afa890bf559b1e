WITH
"_dml__ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
),
"_dml__clr_0" AS (
DELETE FROM "public"."User.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_dml__ids") AND NOT EXISTS (SELECT 1 FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'eve')) AS "_v" WHERE "t1"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_dml__ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target", "since")
SELECT "t1"."id", "_v"."id", "_v"."since" FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id", 1999 AS "since" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'eve')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "since" = EXCLUDED."since"
RETURNING *
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "t4"."name" FROM (SELECT (t0).*) AS "t3"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_dml__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_rep_0") UNION ALL SELECT * FROM "_dml__ml_rep_0") AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."User" AS "t4" ON "t4"."id" = "t5"."target"
WHERE ("t3"."id" = "t0"."id")),
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_dml__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_rep_0") UNION ALL SELECT * FROM "_dml__ml_rep_0") AS "t6"
WHERE ("t6"."source" = "t0"."id")) _agg),
    ARRAY(SELECT "t10"."name" FROM (SELECT (t0).*) AS "t7"
JOIN (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_dml__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_rep_0") UNION ALL SELECT * FROM "_dml__ml_rep_0") AS "t9" ON "t9"."source" = "t7"."id"
JOIN "public"."User" AS "t8" ON "t8"."id" = "t9"."target"
JOIN "public"."User" AS "t10" ON "t8"."best_friend_id" = "t10"."id"
WHERE ("t7"."id" = "t0"."id"))
) AS result
FROM "_dml" AS "t0"
