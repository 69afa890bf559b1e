WITH
"u__u0" AS (
UPDATE "public"."A" AS "t0"
SET "title" = 'z'
WHERE ("t0"."n" = 1)
RETURNING "id", "title", "n"
),
"u__u1" AS (
UPDATE "public"."B" AS "t0"
SET "title" = 'z'
WHERE ("t0"."n" = 1)
RETURNING "id", "title", "n"
),
"u__u2" AS (
UPDATE "public"."C" AS "t0"
SET "title" = 'z'
WHERE ("t0"."n" = 1)
RETURNING "id", "title", "n"
),
"u" AS (
SELECT 'default::A'::text AS "__type__", "id", "title", "n" FROM "u__u0"
UNION ALL
SELECT 'default::B'::text AS "__type__", "id", "title", "n" FROM "u__u1"
UNION ALL
SELECT 'default::C'::text AS "__type__", "id", "title", "n" FROM "u__u2"
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."title"::text,
    ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t2"."id"::uuid,
            "t2"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM "public"."A.tags" UNION ALL SELECT "source", "target" FROM "public"."B.tags" UNION ALL SELECT "source", "target" FROM "public"."C.tags") AS "jt"
    INNER JOIN "public"."Tag" AS "t2"
    ON "t2".id = "jt".target
    WHERE "jt".source = "t1".id)
) AS result
FROM "u" AS "t1"
ORDER BY "t1"."id" ASC
