WITH "_for_u" AS (
    SELECT jsonb_array_elements(($1)::jsonb)::jsonb AS v
),
"_for_dml__rows" AS (
SELECT uuidv7() AS "id", "_for_u"."v" AS "_outer", ((("_for_u"."v"->'name')) #>> '{}')::text AS "name", TRUE AS "active", "_zorva"."to_datetime"('2025-01-01T00:00:00Z') AS "joined"
FROM "_for_u"
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name", "active", "joined")
SELECT "id", "name", "active", "joined" FROM "_for_dml__rows"
RETURNING *
),
"_for_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target", "since")
SELECT "t0"."id", "_v"."id", "_v"."since" FROM "_for_dml__ids" AS "t0" JOIN "_for_dml__rows" ON "_for_dml__rows"."id" = "t0"."id" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("since")::text) * FROM ((SELECT "t1"."id", ((("_for_dml__rows"."_outer"->'since')) #>> '{}')::int8 AS "since" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = ((("_for_dml__rows"."_outer"->'f1')) #>> '{}')::text))
UNION ALL
(SELECT "t2"."id", 1 AS "since" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = ((("_for_dml__rows"."_outer"->'f2')) #>> '{}')::text))) AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "since" = EXCLUDED."since"
RETURNING "source", "target"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml__ids"
