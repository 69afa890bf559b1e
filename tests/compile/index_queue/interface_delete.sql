WITH
"_d0" AS (
DELETE FROM "public"."Clip" AS "t0"
RETURNING "t0"."id"
),
"_d1" AS (
DELETE FROM "public"."Book" AS "t0"
RETURNING "t0"."id"
),
"_d1_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Book', 'Meilisearch'::_zorva."IndexKind", 'bk', 'delete'
    FROM "_d1"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
),
"_d2" AS (
DELETE FROM "public"."Page" AS "t0"
RETURNING "t0"."id"
)
SELECT ROW('default::Clip'::text, "_r0"."id") AS result FROM "_d0" AS "_r0"
UNION ALL
SELECT ROW('default::Book'::text, "_r1"."id") AS result FROM "_d1" AS "_r1"
UNION ALL
SELECT ROW('default::Page'::text, "_r2"."id") AS result FROM "_d2" AS "_r2"
