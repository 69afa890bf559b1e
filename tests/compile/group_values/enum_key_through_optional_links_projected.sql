SELECT (
    NULL::text,
    "t2"."status",
    count("t0"."id")
) AS "result"
FROM "public"."Comment" AS "t0"
LEFT JOIN "public"."Comment" AS "t1" ON "t1"."id" = "t0"."parent_id"
LEFT JOIN "public"."Post" AS "t2" ON "t2"."id" = "t1"."post_id"
GROUP BY "t2"."status"
ORDER BY "t2"."status" DESC NULLS LAST
