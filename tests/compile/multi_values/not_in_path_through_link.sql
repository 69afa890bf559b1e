SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE (30 <> ALL(ARRAY(SELECT "t3"."age" FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."User.friends" AS "t4" ON "t4"."source" = "t2"."id"
JOIN "public"."User" AS "t3" ON "t3"."id" = "t4"."target"
WHERE (("t1"."id" = "t0"."id") AND ("t3"."age" IS NOT NULL)))))
ORDER BY "t0"."title" ASC
