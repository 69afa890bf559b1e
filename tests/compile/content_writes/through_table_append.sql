WITH
"_ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
),
"_ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "_ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 9 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = ANY(ARRAY['blue', 'green']))) AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING "post_id", "tag_id"
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
FROM "_ids" AS "t0"
