WITH
"_u0" AS (
UPDATE "public"."B" AS "t0"
SET "title" = 'q'
RETURNING "t0"."id"
),
"_u0_eq0" AS (
    INSERT INTO _zorva."IndexOutbox"
        (object_id, type_name, index_kind, index_name)
    SELECT "id", 'default::B', 'Vector'::_zorva."IndexKind", 'bv'
    FROM "_u0"
    ON CONFLICT (object_id, index_kind, index_name)
    DO UPDATE SET status = 'Pending', enqueued_at = now()
),
"_u1" AS (
UPDATE "public"."C" AS "t0"
SET "title" = 'q'
RETURNING "t0"."id"
)
SELECT ROW('default::B'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::C'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
