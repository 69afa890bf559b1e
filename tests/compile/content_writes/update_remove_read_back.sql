WITH
"_dml__ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
),
"_dml__ml_rm_0" AS (
DELETE FROM "public"."User.friends" AS "_jn"
USING "_dml__ids" AS "t1"
WHERE "_jn"."source" = "t1"."id"
  AND "_jn"."target" IN (SELECT "id" FROM (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'cy')))
RETURNING "_jn"."source", "_jn"."target"
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t3"."id"::uuid,
            "t3"."name"::text,
            "jt"."since"
        )::record
    FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_rm_0")) AS "jt"
    INNER JOIN "public"."User" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t3"."name" ASC)
) AS result
FROM "_dml" AS "t0"
