WITH "_parameters" AS (SELECT $1::text)
SELECT (
    NULL::text,
    "t0"."active",
    count("t0"."id")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."active"
ORDER BY "t0"."active" ASC
