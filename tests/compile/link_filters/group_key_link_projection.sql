SELECT (
    NULL::text,
    "t1"."country",
    count("t0"."id")
) AS "result"
FROM "public"."Book" AS "t0"
LEFT JOIN "public"."Author" AS "t1" ON "t1"."id" = "t0"."author_id"
GROUP BY "t1"."country"
ORDER BY "t1"."country" ASC NULLS LAST
