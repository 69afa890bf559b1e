WITH
"deleted_items_of_a_binding_whose_name_ru__d0" AS (
DELETE FROM "public"."Book" AS "t0"
WHERE ("t0"."title" = 'Dune')
RETURNING "id", "title"
),
"deleted_items_of_a_binding_whose_name_ru__d0_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Book', 'Meilisearch'::_zorva."IndexKind", 'titles', 'delete'
    FROM "deleted_items_of_a_binding_whose_name_ru__d0"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
),
"deleted_items_of_a_binding_whose_name_ru__d1" AS (
DELETE FROM "public"."Film" AS "t0"
WHERE ("t0"."title" = 'Dune')
RETURNING "id", "title"
),
"deleted_items_of_a_binding_whose_name_ru__d2" AS (
DELETE FROM "public"."Short" AS "t0"
WHERE ("t0"."title" = 'Dune')
RETURNING "id", "title"
),
"deleted_items_of_a_binding_whose_name_ru" AS (
SELECT 'default::Book'::text AS "__type__", "id", "title" FROM "deleted_items_of_a_binding_whose_name_ru__d0"
UNION ALL
SELECT 'default::Film'::text AS "__type__", "id", "title" FROM "deleted_items_of_a_binding_whose_name_ru__d1"
UNION ALL
SELECT 'default::Short'::text AS "__type__", "id", "title" FROM "deleted_items_of_a_binding_whose_name_ru__d2"
)
SELECT (
    "t1"."__type__",
    "t1"."id"::uuid,
    "t1"."title"::text
) AS result
FROM "deleted_items_of_a_binding_whose_name_ru" AS "t1"
ORDER BY "t1"."id" ASC
