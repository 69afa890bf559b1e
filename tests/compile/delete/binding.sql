WITH
"gone" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'dee')
)
DELETE FROM "public"."User" AS "t1"
WHERE ("t1"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "gone" AS "t2")))
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
