WITH "made" AS (
    INSERT INTO "public"."User" (
    "name"
    ) VALUES (
    'eve'
    )
    RETURNING *
),
     "_w__ids" AS (
INSERT INTO "public"."User" ("name") VALUES ('dan')
RETURNING *
),
"_w__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_w__ids" AS "t1" CROSS JOIN "made" AS "_v"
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
