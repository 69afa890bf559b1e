UPDATE "public"."User" AS "t0"
SET "age" = 0
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT (($1)::text = ANY(CASE WHEN (cardinality(ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))) > 0) THEN ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")) ELSE array_remove(ARRAY["t0"."name"], NULL) END))) ELSE NULL END
RETURNING (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
