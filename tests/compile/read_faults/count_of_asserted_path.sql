SELECT (
    'default::Order'::text,
    "t0"."id"::uuid,
    (SELECT coalesce(count("_s"."v"), NULL) FROM unnest("_zorva"."assert_distinct"(ARRAY(SELECT "t1"."email" FROM "public"."User" AS "t1"
WHERE ("t1"."email" IS NOT NULL)))) AS "_s"("v"))
) AS result
FROM "public"."Order" AS "t0"
WHERE ("t0"."qty" = 1)
