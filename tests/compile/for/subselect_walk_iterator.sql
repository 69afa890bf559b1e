WITH "_nested_dml_0" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
),
"_for_u" AS (
    SELECT "id" AS v FROM (
    SELECT "t2".*
    FROM "_nested_dml_0" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
    ) AS _src
)
INSERT INTO "public"."Post" ("title", "author_id")
SELECT 'f', "_for_u"."v" FROM "_for_u"
RETURNING (
    'default::Post'::text,
    "id"::uuid
) AS result
