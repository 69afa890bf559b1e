WITH
"u" AS (
    SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."email" IS NOT NULL)
)
SELECT (
    NULL::text,
    "t1"."name",
    count("t1"."id")
) AS "result"
FROM "u" AS "t1"
GROUP BY "t1"."name"
ORDER BY "t1"."name" ASC
