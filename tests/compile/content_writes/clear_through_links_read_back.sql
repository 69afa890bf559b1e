WITH
"_dml__ids" AS (
SELECT "t1".* FROM "public"."Post" AS "t1"
WHERE ("t1"."title" = ANY(ARRAY['Hello', 'Draft']))
),
"_dml__clr_0" AS (
DELETE FROM "public"."Tagging" WHERE "post_id" IN (SELECT id FROM "_dml__ids")
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."Tagging" AS "_jw" WHERE "_jw"."post_id" NOT IN (SELECT "id" FROM "_dml__ids")) AS "t2"
WHERE ("t2"."post_id" = "t0"."id")) _agg),
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t3"."id"::uuid,
            "t3"."name"::text,
            "jt"."weight"
        )::record
    FROM (SELECT * FROM "public"."Tagging" AS "_jw" WHERE "_jw"."post_id" NOT IN (SELECT "id" FROM "_dml__ids")) AS "jt"
    INNER JOIN "public"."Tag" AS "t3"
    ON "t3".id = "jt"."tag_id"
    WHERE "jt"."post_id" = "t0".id)
) AS result
FROM "_dml" AS "t0"
ORDER BY "t0"."title" ASC
