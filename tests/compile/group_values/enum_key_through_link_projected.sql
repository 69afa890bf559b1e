SELECT (
    NULL::text,
    "t1"."status",
    count("t0"."id")
) AS "result"
FROM "public"."Comment" AS "t0"
LEFT JOIN "public"."Post" AS "t1" ON "t1"."id" = "t0"."post_id"
GROUP BY "t1"."status"
ORDER BY "t1"."status" DESC NULLS LAST
