SELECT ROW(v) AS result, v FROM (SELECT ARRAY(SELECT "result" FROM (
SELECT DISTINCT (
    'default::User'::text,
    "t1"."id"::uuid
) AS "result", "t1"."name" AS "_sort0" FROM "public"."User" AS "t0"
JOIN "public"."User" AS "t1" ON "t0"."best_friend_id" = "t1"."id"
) AS "_distinct"
ORDER BY ("_sort0") ASC) AS v OFFSET 0) AS _scalar
