WITH
"_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('n1')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target", "since")
SELECT "t0"."id", "_v"."id", "_v"."since" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT DISTINCT ON ("id", ("since")::text) * FROM (((SELECT "t1"."id", (NULL::"public"."User.friends")."since" AS "since" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann'))
UNION ALL
(SELECT "t2"."id", (NULL::"public"."User.friends")."since" AS "since" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'bob')))
UNION ALL
(SELECT "t3"."id", 3 AS "since" FROM "public"."User" AS "t3"
WHERE ("t3"."name" = 'cy'))) AS "_d") AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "since" = EXCLUDED."since"
RETURNING "source", "target"
),
"_w" AS (
    SELECT * FROM "_w__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_w"
