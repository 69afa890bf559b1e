WITH
"e" AS (
SELECT ROW(v) AS result, v FROM (SELECT 'outer' AS v) AS _scalar
)
SELECT (
    NULL::text,
    ("t0"."email" IS NOT NULL),
    (SELECT "v" FROM "e"),
    count("t0"."id")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
ORDER BY ("t0"."email" IS NOT NULL) ASC NULLS LAST
