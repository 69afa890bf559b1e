WITH "found" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."email" IS NOT NULL)
),
"_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT * FROM "found" AS "t1"
    ) AS _src
)
INSERT INTO "public"."Post" ("title", "author_id")
SELECT 'p', "_for_u"."v" FROM "_for_u"
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
