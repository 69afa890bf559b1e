WITH
"p__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('a')
RETURNING *
),
"p__ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "p__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 7 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = ANY(ARRAY['red', 'blue']))) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"p" AS (
    SELECT * FROM "p__ids"
)
SELECT ROW((((SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "p__ml_add_0") UNION ALL SELECT * FROM "p__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg))::text || "t2"."name")) AS result
FROM "p" AS "t2"
WHERE ((((SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "p__ml_add_0") UNION ALL SELECT * FROM "p__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg))::text || "t2"."name") IS NOT NULL)
