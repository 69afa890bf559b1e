WITH
"w__ids" AS (
SELECT "t0".* FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Hello')
),
"w__ml_rm_0" AS (
DELETE FROM "public"."Tagging" AS "_jn"
USING "w__ids" AS "t0"
WHERE "_jn"."post_id" = "t0"."id"
  AND "_jn"."tag_id" IN (SELECT "id" FROM (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'red')))
RETURNING "_jn"."post_id", "_jn"."tag_id"
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT (
    'default::Post'::text,
    "t2"."id"::uuid,
    "t2"."title"::text,
    ARRAY(SELECT "t4"."name" FROM (SELECT (t2).*) AS "t3"
JOIN (SELECT * FROM "public"."Tagging" AS "_jw" WHERE ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "w__ml_rm_0")) AS "t5" ON "t5"."post_id" = "t3"."id"
JOIN "public"."Tag" AS "t4" ON "t4"."id" = "t5"."tag_id"
WHERE ("t3"."id" = "t2"."id")),
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."Tagging" AS "_jw" WHERE ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "w__ml_rm_0")) AS "t6"
WHERE ("t6"."post_id" = "t2"."id")) _agg),
    ('red' = ANY(ARRAY(SELECT "t8"."name" FROM (SELECT (t2).*) AS "t7"
JOIN (SELECT * FROM "public"."Tagging" AS "_jw" WHERE ("_jw"."post_id", "_jw"."tag_id") NOT IN (SELECT "post_id", "tag_id" FROM "w__ml_rm_0")) AS "t9" ON "t9"."post_id" = "t7"."id"
JOIN "public"."Tag" AS "t8" ON "t8"."id" = "t9"."tag_id"
WHERE ("t7"."id" = "t2"."id"))))
) AS result
FROM "w" AS "t2"
