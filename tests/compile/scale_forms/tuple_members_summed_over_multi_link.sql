SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    "_value0"."v"
) AS result
FROM "public"."Member" AS "t0"
CROSS JOIN LATERAL (SELECT coalesce((SELECT coalesce(sum(((("t2"."dims")."length_cm" * ("t2"."dims")."width_cm") * ("t2"."dims")."height_cm")), (0))
FROM "public"."Member" AS "t1"
JOIN "public"."Member.wishlist" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."Book" AS "t2" ON "t2"."id" = "t3"."target"
WHERE ("t1"."id" = "t0"."id")), (0)) AS "v" OFFSET 0) AS "_value0"
ORDER BY ("_value0"."v") DESC NULLS LAST, "t0"."email" ASC
