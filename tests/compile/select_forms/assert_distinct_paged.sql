SELECT (
    'default::User'::text,
    "t2"."id"::uuid
) AS result
FROM "public"."User" AS "t2"
WHERE ("t2"."id" = ANY("_zorva"."assert_distinct"(ARRAY(SELECT "id" FROM (
    SELECT "t1".*
    FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
) AS "_rows"), 'twice')))
ORDER BY "t2"."name" ASC
LIMIT 1
