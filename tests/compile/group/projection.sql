SELECT (
    NULL::text,
    ("t0"."email" IS NOT NULL),
    count("t0"."id")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
ORDER BY ("t0"."email" IS NOT NULL) ASC NULLS LAST
