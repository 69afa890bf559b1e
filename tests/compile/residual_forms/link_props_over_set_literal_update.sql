WITH
"_ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'News')
),
"_clr_0" AS (
DELETE FROM "public"."Tagging" AS "_jn" WHERE "post_id" IN (SELECT id FROM "_ids") AND NOT EXISTS (SELECT 1 FROM "_ids" AS "t0" CROSS JOIN LATERAL ((SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red'))
UNION ALL
(SELECT "t2"."id" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'green'))) AS "_v" WHERE "t0"."id" = "_jn"."post_id" AND "_v"."id" = "_jn"."tag_id")
),
"_ml_rep_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "note", "weight")
SELECT "t0"."id", "_v"."id", "_v"."note", "_v"."weight" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("note")::text, ("weight")::text) * FROM (SELECT "_u"."id", ("t0"."title" || '!') AS "note", 7 AS "weight" FROM ((SELECT "t1"."id", (NULL::"public"."Tagging")."note" AS "note", (NULL::"public"."Tagging")."weight" AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red'))
UNION ALL
(SELECT "t2"."id", (NULL::"public"."Tagging")."note" AS "note", (NULL::"public"."Tagging")."weight" AS "weight" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'green'))) AS "_u") AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "note" = EXCLUDED."note", "weight" = EXCLUDED."weight"
RETURNING "post_id", "tag_id"
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
