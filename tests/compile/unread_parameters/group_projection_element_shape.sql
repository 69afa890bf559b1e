WITH "_parameters" AS (SELECT $1::boolean)
SELECT (
    NULL::text,
    "t0"."body"
) AS "result"
FROM "public"."Comment" AS "t0"
GROUP BY "t0"."body", "t0"."title"
ORDER BY "t0"."body" ASC
