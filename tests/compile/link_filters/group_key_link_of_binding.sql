WITH
"b" AS (
    SELECT * FROM "public"."Book" AS "t0"
WHERE ("t0"."title" <> 'Emma')
)
SELECT (
    NULL::text,
    "t2"."country",
    count("t1"."id")
) AS "result"
FROM "b" AS "t1"
LEFT JOIN "public"."Author" AS "t2" ON "t2"."id" = "t1"."author_id"
GROUP BY "t2"."country"
ORDER BY "t2"."country" ASC NULLS LAST
