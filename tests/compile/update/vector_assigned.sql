WITH
"_w" AS (
    UPDATE "public"."Post" AS "t0"
    SET "title" = 'Hi'
WHERE ("t0"."title" = 'Hello')
    RETURNING *
),
"_eq0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name)
    SELECT "id", 'default::Post', 'Vector'::_zorva."IndexKind", NULL
    FROM "_w"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', enqueued_at = now()
)
SELECT (
    'default::Post'::text,
    "id"::uuid
) AS result
FROM "_w"
