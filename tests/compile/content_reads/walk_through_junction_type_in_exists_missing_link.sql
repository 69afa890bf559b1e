SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM "public"."User.friends" AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg)
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User.friends" AS "t2"
WHERE (("t2"."source" = "t0"."best_friend_id") AND EXISTS((SELECT 1
FROM "public"."User" AS "t3"
WHERE (("t3"."id" = "t2"."target") AND ("t3"."age" > 20))))))))
ORDER BY "t0"."name" ASC
