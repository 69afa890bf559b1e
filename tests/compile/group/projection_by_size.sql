SELECT (
    NULL::text,
    ("t0"."email" IS NOT NULL),
    max("t0"."age"),
    min("t0"."name")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
ORDER BY count("t0"."id") DESC NULLS LAST
LIMIT 1
