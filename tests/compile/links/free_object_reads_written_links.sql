WITH
"u__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."email" = 'ann@x')
),
"u__ml_add_0" AS (
INSERT INTO "public"."User.tags" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "u__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."Tag" AS "t1"
WHERE ("t1"."name" = 'blue')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"u" AS (
    SELECT * FROM "u__ids"
)
SELECT ROW("_f0") AS result, "_f0" AS "x" FROM (SELECT (SELECT (
        'default::User'::text,
        "t2"."id"::uuid,
        "t2"."name"::text,
        ARRAY(SELECT ROW(
            'default::Tag'::text,
            "t3"."id"::uuid,
            "t3"."name"::text
        )::record
    FROM (SELECT * FROM "public"."User.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "u__ml_add_0") UNION ALL SELECT * FROM "u__ml_add_0") AS "jt"
    INNER JOIN "public"."Tag" AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t2".id
ORDER BY "t3"."name" ASC)
    )
    FROM "u" AS "t2") AS "_f0" OFFSET 0) AS _obj
