UPDATE "public"."User" AS "t0"
SET "age" = 31
WHERE ("t0"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id")))
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
