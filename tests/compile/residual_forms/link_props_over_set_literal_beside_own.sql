WITH
"_ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
),
"_ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight", "note")
SELECT "t0"."id", "_v"."id", "_v"."weight", "_v"."note" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text, ("note")::text) * FROM (SELECT "_u"."id", 8 AS "weight", "_u"."note" AS "note" FROM ((SELECT "t1"."id", (NULL::"public"."Tagging")."weight" AS "weight", 'own' AS "note" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'green'))
UNION ALL
(SELECT "t2"."id", (NULL::"public"."Tagging")."weight" AS "weight", (NULL::"public"."Tagging")."note" AS "note" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'blue'))) AS "_u") AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight", "note" = EXCLUDED."note"
RETURNING "post_id", "tag_id"
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
