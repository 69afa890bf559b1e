WITH
"w__ids" AS (
INSERT INTO "public"."User" ("id", "name") VALUES (('00000000-0000-0000-0000-0000000000e9')::uuid, 'x')
RETURNING *
),
"w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE "t1"."active") AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"w" AS (
    SELECT * FROM "w__ids"
)
SELECT (
    'default::User'::text,
    "t2"."id"::uuid,
    "t2"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t3"."id"::uuid,
            "t3"."name"::text
        )::record
    FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "w__ml_add_0") UNION ALL SELECT * FROM "w__ml_add_0") AS "jt"
    INNER JOIN "public"."User" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t2".id
ORDER BY "t3"."name" ASC)
) AS result
FROM "w" AS "t2"
