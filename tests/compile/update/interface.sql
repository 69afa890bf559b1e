WITH
"_u0" AS (
UPDATE "public"."Book" AS "t0"
SET "title" = 'Dune 2'
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
),
"_u0_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Book', 'OpenSearch'::_zorva."IndexKind", 'titles', 'index'
    FROM "_u0"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
),
"_u1" AS (
UPDATE "public"."Film" AS "t0"
SET "title" = 'Dune 2'
WHERE ("t0"."title" = 'Dune')
RETURNING "t0"."id"
)
SELECT ROW('default::Book'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Film'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
