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
SELECT (
    NULL::text,
    "t2"."email",
    ARRAY['email']::text[],
    array_agg(ROW(
            'default::User'::text,
            "t2"."id"::uuid,
            (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT * FROM "public"."User.tags" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "u__ml_add_0") UNION ALL SELECT * FROM "u__ml_add_0") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg)
        )::record)
) AS "result"
FROM "u" AS "t2"
GROUP BY "t2"."email"
