WITH
"_w__ids" AS (
INSERT INTO "public"."Post" ("title", "author_id") VALUES ('x', (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')))
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text) * FROM ((SELECT "t1"."id", 1 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red'))
UNION ALL
(SELECT "t2"."id", 2 AS "weight" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'blue'))) AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "post_id", "tag_id"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::Post'::text,
    "id"::uuid
) AS result
FROM "_w"
