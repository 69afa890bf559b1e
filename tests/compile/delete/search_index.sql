WITH
"_del" AS (
    DELETE FROM "public"."Doc" AS "t0"
    RETURNING *
),
"_es0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Doc', 'OpenSearch'::_zorva."IndexKind", NULL, 'delete'
    FROM "_del"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
)
SELECT (
    'default::Doc'::text,
    "id"::uuid
) AS result
FROM "_del"
