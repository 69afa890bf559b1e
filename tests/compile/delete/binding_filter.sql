WITH
"gone" AS (
    SELECT * FROM "public"."Post" AS "t0"
WHERE ("t0"."title" = 'Other')
)
DELETE FROM "public"."Post" AS "t1"
WHERE (("t1"."title" <> 'x') AND ("t1"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "gone" AS "t2"))))
RETURNING (
    'default::Post'::text,
    "t1"."id"::uuid
) AS result
