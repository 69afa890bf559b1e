SELECT "result" FROM (
SELECT DISTINCT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text
) AS result, "t1"."name" AS "_sort0"
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
) AS "_distinct"
ORDER BY ("_sort0") DESC
