WITH
"_dml" AS (
    UPDATE "public"."User" AS "t1"
    SET
    "level" = 9
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t2"."id" = "t1"."id") AND (strpos("t3"."name", 'e') != 0)))))
    RETURNING "t1".*
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "_dml" AS "t0"
ORDER BY "t0"."name" ASC
