SELECT ROW(
    NULL::text
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
