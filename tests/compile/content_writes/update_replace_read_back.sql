WITH
"_dml__ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')
),
"_dml__clr_0" AS (
DELETE FROM "public"."User.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_dml__ids") AND NOT EXISTS (SELECT 1 FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = ANY(ARRAY['bob', 'eve']))) AS "_v" WHERE "t1"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_dml__ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = ANY(ARRAY['bob', 'eve']))) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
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
    FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_dml__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_rep_0") UNION ALL SELECT * FROM "_dml__ml_rep_0") AS "jt"
    INNER JOIN "public"."User" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t3"."name" ASC)
) AS result
FROM "_dml" AS "t0"
