WITH
"_w__ids" AS (
INSERT INTO "public"."Post" ("title", "author_id") VALUES ('Fresh', (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'ann')))
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "note", "weight")
SELECT "t0"."id", "_v"."id", "_v"."note", "_v"."weight" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("note")::text, ("weight")::text) * FROM (SELECT "_u"."id", 'both' AS "note", 5 AS "weight" FROM ((SELECT "t1"."id", (NULL::"public"."Tagging")."note" AS "note", (NULL::"public"."Tagging")."weight" AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red'))
UNION ALL
(SELECT "t2"."id", (NULL::"public"."Tagging")."note" AS "note", (NULL::"public"."Tagging")."weight" AS "weight" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = 'blue'))) AS "_u") AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "note" = EXCLUDED."note", "weight" = EXCLUDED."weight"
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
