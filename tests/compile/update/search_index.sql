WITH
"_w" AS (
    UPDATE "public"."Doc" AS "t0"
    SET "body" = 'new'
    RETURNING *
),
"_eq0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name)
    SELECT "id", 'default::Doc', 'Vector'::_zorva."IndexKind", 'emb'
    FROM "_w"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', enqueued_at = now()
),
"_es1" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name, operation)
    SELECT "id", 'default::Doc', 'OpenSearch'::_zorva."IndexKind", NULL, 'index'
    FROM "_w"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation, enqueued_at = now()
)
SELECT (
    'default::Doc'::text,
    "id"::uuid
) AS result
FROM "_w"
