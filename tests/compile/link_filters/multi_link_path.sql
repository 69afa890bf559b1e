SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Book" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Book.tags" AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = 'classic')))))))
ORDER BY "t0"."title" ASC
