WITH "_parameters" AS (SELECT $1::text)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT "t2"."name"
FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id"))
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
