WITH
"_w__ids" AS (
INSERT INTO "public"."User" ("name", "email") VALUES ('x', ($1)::text) ON CONFLICT ("email") DO UPDATE SET "id" = "User"."id"
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_w__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v"
WHERE EXISTS (SELECT 1 FROM "public"."User" AS "_old" WHERE "_old"."id" = "t0"."id")
ON CONFLICT DO NOTHING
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
