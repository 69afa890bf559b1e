SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN EXISTS((SELECT "t3"."email"
FROM "public"."User" AS "t3"
WHERE (("t3"."best_friend_id" = "t0"."id") AND ("t3"."email" IS NOT NULL)))) THEN EXISTS((SELECT 1
FROM "public"."User" AS "t1"
WHERE (("t1"."best_friend_id" = "t0"."id") AND ("t1"."email" = ($1)::text)))) ELSE (NOT (($1)::text IS NOT NULL)) END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
