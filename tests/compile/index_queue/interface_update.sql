WITH
"_u0" AS (
UPDATE "public"."Clip" AS "t0"
SET "title" = 'z'
RETURNING "t0"."id"
),
"_u0_eq0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name)
    SELECT "id", 'default::Clip', 'Vector'::_zorva."IndexKind", NULL
    FROM "_u0"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', enqueued_at = now()
),
"_u1" AS (
UPDATE "public"."Book" AS "t0"
SET "title" = 'z'
RETURNING "t0"."id"
),
"_u1_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Book', 'Meilisearch'::_zorva."IndexKind", 'bk', 'index'
    FROM "_u1"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
),
"_u2" AS (
UPDATE "public"."Page" AS "t0"
SET "title" = 'z'
RETURNING "t0"."id"
)
SELECT ROW('default::Clip'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Book'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
UNION ALL
SELECT ROW('default::Page'::text, "_r2"."id") AS result FROM "_u2" AS "_r2"
