SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Post" AS "t0"
WHERE (SELECT coalesce(bool_or(("_unnested"."v" > 'o')), false) FROM unnest(ARRAY(SELECT "t3"."body" FROM "public"."Post" AS "t1"
JOIN "public"."User" AS "t2" ON "t1"."author_id" = "t2"."id"
JOIN "public"."Comment" AS "t3" ON "t3"."author_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id"))) AS "_unnested"("v"))
ORDER BY "t0"."title" ASC
