WITH
"p__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'bob')
),
"p__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "p__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = ANY(ARRAY['ann', 'cy']))) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"p" AS (
    SELECT * FROM "p__ids"
)
SELECT ROW(("t2"."name" || ((SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "p__ml_add_0") UNION ALL SELECT * FROM "p__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg))::text)) AS result
FROM "p" AS "t2"
WHERE (("t2"."name" || ((SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "p__ml_add_0") UNION ALL SELECT * FROM "p__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg))::text) IS NOT NULL)
