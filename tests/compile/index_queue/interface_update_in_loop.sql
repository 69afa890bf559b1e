WITH "_for_t"("v") AS (VALUES ('z'::text)),
"_u0" AS (
MERGE INTO "public"."Clip" AS "t0"
USING (SELECT * FROM "_for_t" WHERE NOT EXISTS (SELECT FROM "_for_t"
JOIN "public"."Clip" AS "t0" ON TRUE
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::Doc is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_t"
ON TRUE
WHEN MATCHED THEN UPDATE SET "title" = "_for_t"."v"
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
MERGE INTO "public"."Book" AS "t0"
USING (SELECT * FROM "_for_t" WHERE NOT EXISTS (SELECT FROM "_for_t"
JOIN "public"."Book" AS "t0" ON TRUE
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::Doc is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_t"
ON TRUE
WHEN MATCHED THEN UPDATE SET "title" = "_for_t"."v"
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
MERGE INTO "public"."Page" AS "t0"
USING (SELECT * FROM "_for_t" WHERE NOT EXISTS (SELECT FROM "_for_t"
JOIN "public"."Page" AS "t0" ON TRUE
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::Doc is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_t"
ON TRUE
WHEN MATCHED THEN UPDATE SET "title" = "_for_t"."v"
RETURNING "t0"."id"
)
SELECT ROW('default::Clip'::text, "_r0"."id") AS result FROM "_u0" AS "_r0"
UNION ALL
SELECT ROW('default::Book'::text, "_r1"."id") AS result FROM "_u1" AS "_r1"
UNION ALL
SELECT ROW('default::Page'::text, "_r2"."id") AS result FROM "_u2" AS "_r2"
