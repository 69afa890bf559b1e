WITH
"_dml__ids" AS (
INSERT INTO "public"."User" ("id", "name") VALUES (('00000000-0000-0000-0000-0000000000d1')::uuid, 'zed')
RETURNING *
),
"_dml__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM "public"."User" AS "t2"
WHERE ("t2"."name" = 'bob')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_dml" AS (
    SELECT * FROM "_dml__ids"
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t3"."id"::uuid,
            "t3"."name"::text,
            "jt"."since"
        )::record
    FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__ml_add_0") UNION ALL SELECT * FROM "_dml__ml_add_0") AS "jt"
    INNER JOIN "public"."User" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t0".id)
) AS result
FROM "_dml" AS "t0"
