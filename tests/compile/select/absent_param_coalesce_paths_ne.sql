SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
LEFT JOIN "public"."User" AS "t4" ON ("t4"."id" = "t0"."best_friend_id")
WHERE CASE WHEN (($1)::text IS NOT NULL) THEN (NOT (($1)::text = ANY(CASE WHEN (cardinality(ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id"))) > 0) THEN ARRAY(SELECT "t2"."name" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")) ELSE array_remove(ARRAY["t4"."name"], NULL) END))) ELSE NULL END
