SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    CASE WHEN ("t0"."best_friend_id" IS NOT NULL) THEN ("t0"."best_friend_id" = ANY((SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE "t1"."active"))) ELSE NULL END,
    CASE WHEN ("t0"."best_friend_id" IS NOT NULL) THEN ("t0"."best_friend_id" <> ALL((SELECT "t2"."id"
FROM "public"."User" AS "t2"
WHERE "t2"."active"))) ELSE NULL END
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
