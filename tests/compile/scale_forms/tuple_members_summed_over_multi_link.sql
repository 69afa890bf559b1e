SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    coalesce(("_value0"."v"), (0))
) AS result
FROM "public"."Member" AS "t0"
LEFT JOIN (SELECT "t3"."source" AS "k", coalesce(sum(((("t2"."dims")."length_cm" * ("t2"."dims")."width_cm") * ("t2"."dims")."height_cm")), (0)) AS "v"
FROM "public"."Member.wishlist" AS "t3"
JOIN "public"."Book" AS "t2" ON "t3"."target" = "t2"."id"
GROUP BY 1) AS "_value0" ON "_value0"."k" = "t0"."id"
ORDER BY (coalesce(("_value0"."v"), (0))) DESC NULLS LAST, "t0"."email" ASC
