SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Comment" AS "t0"
WHERE (NOT EXISTS((SELECT 1
FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t1"."id" = "t0"."author_id") AND (strpos("t2"."name", 'e') != 0)))))
ORDER BY "t0"."title" ASC
