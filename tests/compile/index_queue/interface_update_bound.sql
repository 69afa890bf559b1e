WITH
"u__u0" AS (
UPDATE "public"."Clip" AS "t0"
SET "title" = 'z'
WHERE ("t0"."title" <> 'p')
RETURNING "id", "title"
),
"u__u0_eq0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name)
    SELECT "id", 'default::Clip', 'Vector'::_zorva."IndexKind", NULL
    FROM "u__u0"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', enqueued_at = now()
),
"u__u1" AS (
UPDATE "public"."Book" AS "t0"
SET "title" = 'z'
WHERE ("t0"."title" <> 'p')
RETURNING "id", "title"
),
"u__u1_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Book', 'Meilisearch'::_zorva."IndexKind", 'bk', 'index'
    FROM "u__u1"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
),
"u__u2" AS (
UPDATE "public"."Page" AS "t0"
SET "title" = 'z'
WHERE ("t0"."title" <> 'p')
RETURNING "id", "title"
),
"u" AS (
SELECT 'default::Clip'::text AS "__type__", "id", "title" FROM "u__u0"
UNION ALL
SELECT 'default::Book'::text AS "__type__", "id", "title" FROM "u__u1"
UNION ALL
SELECT 'default::Page'::text AS "__type__", "id", "title" FROM "u__u2"
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."title"::text
) AS result
FROM "u" AS "t1"
ORDER BY "t1"."id" ASC
