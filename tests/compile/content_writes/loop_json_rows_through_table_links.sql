WITH "_for_p" AS (
    SELECT jsonb_array_elements(($1)::jsonb)::jsonb AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_p"."v" AS "_outer", ((("_for_p"."v"->'title')) #>> '{}')::text AS "title", "_zorva"."to_datetime"('2025-01-01T00:00:00Z') AS "created", 0 AS "views", (SELECT "t3"."id"
FROM "public"."User" AS "t3"
WHERE ("t3"."name" = ((("_for_p"."v"->'author')) #>> '{}')::text)) AS "author_id"
FROM "_for_p"
),
"_for_dml__ids" AS (
INSERT INTO "public"."Post" ("id", "title", "created", "views", "author_id")
SELECT "id", "title", "created", "views", "author_id" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight", "note")
SELECT "t0"."id", "_v"."id", "_v"."weight", "_v"."note" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("weight")::text, ("note")::text) * FROM ((SELECT "t1"."id", ((("_for_dml__rows"."_outer"->'w')) #>> '{}')::int8 AS "weight", (NULL::"public"."Tagging")."note" AS "note" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = ((("_for_dml__rows"."_outer"->'t1')) #>> '{}')::text))
UNION ALL
(SELECT "t2"."id", 1 AS "weight", ((("_for_dml__rows"."_outer"->'note')) #>> '{}')::text AS "note" FROM "public"."Tag" AS "t2"
WHERE ("t2"."name" = ((("_for_dml__rows"."_outer"->'t2')) #>> '{}')::text))) AS "_d") AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight", "note" = EXCLUDED."note"
RETURNING "post_id", "tag_id"
)
SELECT (
    'default::Post'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
