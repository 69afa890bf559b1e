WITH "_parameters" AS (SELECT $1::text)
SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    "t2"."name"
) AS result
FROM "public"."Post" AS "t0"
JOIN "public"."User" AS "t2" ON ("t2"."id" = "t0"."author_id")
ORDER BY "t0"."title" ASC
