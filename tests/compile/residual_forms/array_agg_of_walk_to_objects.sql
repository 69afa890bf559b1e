SELECT ROW(v) AS result, v FROM (SELECT ARRAY(SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
ORDER BY "t1"."name" ASC) AS v OFFSET 0) AS _scalar
