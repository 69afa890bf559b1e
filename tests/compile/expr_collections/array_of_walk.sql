SELECT (
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY[(SELECT "t1"."name"
FROM "public"."User" AS "t1"
WHERE ("t1"."id" = "t0"."author_id")), 'x']
) AS result
FROM "public"."Post" AS "t0"
