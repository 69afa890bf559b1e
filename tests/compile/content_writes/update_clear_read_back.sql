WITH
"_dml__ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
),
"_dml__clr_0" AS (
DELETE FROM "public"."User.friends" WHERE "source" IN (SELECT id FROM "_dml__ids")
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
            "t2"."id"::uuid,
            "t2"."name"::text
        )::record
    FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_dml__ids")) AS "jt"
    INNER JOIN "public"."User" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "_dml" AS "t0"
