SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    (SELECT coalesce(count("_s"."v"), NULL) FROM unnest((ARRAY(SELECT "t2"."id" FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")) || ARRAY(SELECT "t4"."id" FROM "public"."Comment" AS "t3"
JOIN "public"."Post" AS "t4" ON "t3"."post_id" = "t4"."id"
WHERE (("t3"."id" = "t0"."id") AND (NOT EXISTS((SELECT "t2"."id"
FROM "public"."Comment" AS "t1"
JOIN "public"."Comment" AS "t2" ON "t1"."parent_id" = "t2"."id"
WHERE ("t1"."id" = "t0"."id")))))))) AS "_s"("v"))
) AS result
FROM "public"."Comment" AS "t0"
ORDER BY "t0"."title" ASC
