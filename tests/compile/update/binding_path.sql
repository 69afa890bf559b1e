WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
)
UPDATE "public"."User" AS "t1"
SET "age" = 9
WHERE ("t1"."id" = ANY(ARRAY(SELECT "t3"."id" FROM "u" AS "t2"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target")))
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
