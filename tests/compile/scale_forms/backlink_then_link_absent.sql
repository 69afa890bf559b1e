SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."Tag" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Book.tags" AS "t2"
WHERE (("t2"."target" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Book" AS "t1"
WHERE (("t1"."id" = "t2"."source") AND EXISTS((SELECT 1
FROM "public"."Author" AS "t3"
WHERE (("t3"."id" = "t1"."author_id") AND ("t3"."country" = ($1)::text))))))))))
ORDER BY "t0"."name" ASC
