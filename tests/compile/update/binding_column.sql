WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
)
UPDATE "public"."User" AS "t1"
SET "age" = ("t1"."age" + 1)
WHERE (("t1"."email" <> '') AND ("t1"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "u" AS "t2"))))
RETURNING (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
