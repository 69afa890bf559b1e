WITH
"_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('m')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.mentor" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'ann')) AS "_v"
ON CONFLICT ("source") DO UPDATE SET "target" = EXCLUDED."target"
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
