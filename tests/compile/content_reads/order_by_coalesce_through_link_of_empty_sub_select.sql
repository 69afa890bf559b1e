SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY nullif(CASE WHEN (cardinality(array_remove(ARRAY[COALESCE("t0"."email", (SELECT "t1"."email"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")))], NULL)) > 0) THEN array_remove(ARRAY[COALESCE("t0"."email", (SELECT "t1"."email"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."best_friend_id")))], NULL) ELSE ARRAY(SELECT "t2"."email" FROM "public"."User" AS "t2"
WHERE (("t2"."name" = 'zz') AND ("t2"."email" IS NOT NULL))) END, ('{}')) DESC NULLS LAST, "t0"."name" ASC
