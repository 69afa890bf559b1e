WITH
"p__ids" AS (
INSERT INTO "public"."Post" ("id", "title", "author_id") VALUES (('00000000-0000-0000-0000-0000000000a9')::uuid, 'p', (SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'ann')))
RETURNING *
),
"p__ml_add_0" AS (
INSERT INTO "public"."Tagging" ("post_id", "tag_id", "weight")
SELECT "t0"."id", "_v"."id", "_v"."weight" FROM "p__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id", 1 AS "weight" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red')) AS "_v"
ON CONFLICT ("post_id", "tag_id") DO UPDATE SET "weight" = EXCLUDED."weight"
RETURNING *
),
"p" AS (
    SELECT * FROM "p__ids"
),
"c" AS (
    INSERT INTO "public"."Comment" (
    "id",
    "title",
    "body",
    "author_id",
    "post_id"
    ) VALUES (
    ('00000000-0000-0000-0000-0000000000c9')::uuid,
    'c',
    'b',
    (SELECT "t4"."id"
FROM "public"."User" AS "t4"
WHERE ("t4"."name" = 'ann')),
    (SELECT "id" FROM "p")
    )
    RETURNING *
)
SELECT (
    "t5"."__type__",
    "t5"."id"::uuid,
    (SELECT (
    'default::Post'::text,
    "t8"."id"::uuid,
    "t8"."title"::text
)
FROM (SELECT (t5).*) AS "t6"
JOIN (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "c") UNION ALL SELECT * FROM "c") AS "t7" ON "t6"."id" = "t7"."id"
JOIN (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "p") UNION ALL SELECT * FROM "p") AS "t8" ON "t7"."post_id" = "t8"."id"
WHERE ("t6"."id" = "t5"."id")),
    (SELECT "t10"."title"
FROM (SELECT * FROM "public"."Comment" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "c") UNION ALL SELECT * FROM "c") AS "t9"
JOIN (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "p") UNION ALL SELECT * FROM "p") AS "t10" ON "t9"."post_id" = "t10"."id"
WHERE ("t9"."id" = "t5"."id")),
    ARRAY(SELECT "t12"."name" FROM (SELECT * FROM "public"."Post" AS "_jw" WHERE "_jw"."id" NOT IN (SELECT "id" FROM "p") UNION ALL SELECT * FROM "p") AS "t11"
JOIN (SELECT * FROM "public"."Tagging" AS "_jw" WHERE ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "p__ml_add_0") UNION ALL SELECT * FROM "p__ml_add_0") AS "t13" ON "t13"."post_id" = "t11"."id"
JOIN "public"."Tag" AS "t12" ON "t12"."id" = "t13"."tag_id"
WHERE ("t11"."id" = "t5"."id"))
) AS result
FROM (
    SELECT 'default::Post'::text AS "__type__", "id", "title", "created", "author_id" FROM "p"
    UNION ALL
    SELECT 'default::Comment'::text AS "__type__", "id", "title", "created", "author_id" FROM "c"
) AS "t5"
ORDER BY "t5"."title" ASC
