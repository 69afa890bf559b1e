SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT CASE WHEN EXISTS((SELECT upper("t2"."email")
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."best_friend_id") AND ("t2"."email" IS NOT NULL)))) THEN (SELECT coalesce(bool_or(("_unnested"."v" IS NOT DISTINCT FROM 'BOB@X')), false) FROM unnest(ARRAY(SELECT upper("t2"."email") FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."best_friend_id") AND ("t2"."email" IS NOT NULL)))) AS "_unnested"("v")) ELSE (NOT ('BOB@X' IS NOT NULL)) END)
ORDER BY "t0"."name" ASC
