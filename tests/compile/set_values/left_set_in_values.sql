SELECT (
    'default::Post'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    ARRAY(SELECT (("t2"."color" || (SELECT "t4"."name"
FROM "public"."User" AS "t4"
WHERE ("t4"."id" = "t0"."author_id"))) <> ALL(ARRAY['rann', 'eve'])) FROM "public"."Post" AS "t1"
JOIN "public"."Tagging" AS "t3" ON "t3"."post_id" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."tag_id"
WHERE ((("t1"."id" = "t0"."id") AND ("t2"."color" IS NOT NULL)) AND ((SELECT "t4"."name"
FROM "public"."User" AS "t4"
WHERE ("t4"."id" = "t0"."author_id")) IS NOT NULL)))
) AS result
FROM "public"."Post" AS "t0"
ORDER BY "t0"."title" ASC
