SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."best_friend_id") AND CASE WHEN ("t1"."name" IS NOT NULL) THEN ("t1"."name" <> ALL(array_remove(ARRAY['ann', "t0"."email"], NULL))) ELSE NULL END)))
ORDER BY "t0"."name" ASC
