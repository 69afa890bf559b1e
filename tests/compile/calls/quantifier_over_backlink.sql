SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    EXISTS((SELECT 1
FROM "public"."Post" AS "t2"
WHERE (("t2"."author_id" = "t0"."id") AND ("t2"."title" = 'Hello')))),
    (NOT EXISTS((SELECT 1
FROM "public"."Post" AS "t4"
WHERE (("t4"."author_id" = "t0"."id") AND (NOT ("t4"."title" = 'Bye'))))))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
