SELECT (
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT "t2"."id"
FROM "public"."User" AS "t1"
JOIN "public"."Post" AS "t2" ON "t2"."author_id" = "t1"."id"
WHERE (("t1"."id" = "t0"."id") AND ("t2"."title" = 'Hello')))),
    (NOT EXISTS((SELECT "t4"."id"
FROM "public"."User" AS "t3"
JOIN "public"."Post" AS "t4" ON "t4"."author_id" = "t3"."id"
WHERE (("t3"."id" = "t0"."id") AND (NOT ("t4"."title" = 'Bye'))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
