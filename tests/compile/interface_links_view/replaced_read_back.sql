WITH
"u__u0__ids" AS (
SELECT "t0".* FROM "public"."A" AS "t0"
),
"u__u0__clr_0" AS (
DELETE FROM "public"."A.tags" AS "_jn" WHERE "source" IN (SELECT id FROM "u__u0__ids") AND NOT EXISTS (SELECT 1 FROM "u__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"u__u0__ml_rep_0" AS (
INSERT INTO "public"."A.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
),
"u__u0" AS (
    SELECT * FROM "u__u0__ids"
),
"u__u1__ids" AS (
SELECT "t0".* FROM "shop"."X" AS "t0"
),
"u__u1__clr_0" AS (
DELETE FROM "shop"."X.tags" AS "_jn" WHERE "source" IN (SELECT id FROM "u__u1__ids") AND NOT EXISTS (SELECT 1 FROM "u__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"u__u1__ml_rep_0" AS (
INSERT INTO "shop"."X.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
),
"u__u1" AS (
    SELECT * FROM "u__u1__ids"
),
"u" AS (
SELECT 'default::A'::text AS "__type__", "id", "title" FROM "u__u0"
UNION ALL
SELECT 'shop::X'::text AS "__type__", "id", "title" FROM "u__u1"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."title"::text,
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t3"."id"::uuid,
            "t3"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM (SELECT * FROM "public"."A.tags" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "u__u0__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "u__u0__ml_rep_0") UNION ALL SELECT * FROM "u__u0__ml_rep_0") AS "_jp" UNION ALL SELECT "source", "target" FROM (SELECT * FROM "shop"."X.tags" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "u__u1__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "u__u1__ml_rep_0") UNION ALL SELECT * FROM "u__u1__ml_rep_0") AS "_jp") AS "jt"
    INNER JOIN "public"."Tag" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t2".id)
) AS result
FROM "u" AS "t2"
ORDER BY "t2"."title" ASC NULLS LAST
