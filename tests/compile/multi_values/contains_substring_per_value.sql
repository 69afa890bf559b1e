SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."body"::text,
    ARRAY(SELECT (strpos("t2"."name", 'r') != 0) FROM "public"."Post" AS "t1"
JOIN "public"."Tagging" AS "t3" ON "t3"."post_id" = "t1"."id"
JOIN "public"."Tag" AS "t2" ON "t2"."id" = "t3"."tag_id"
WHERE ("t1"."id" = "t0"."post_id"))
) AS result
FROM "public"."Comment" AS "t0"
ORDER BY "t0"."body" ASC
