WITH "_parameters" AS (SELECT $1::text)
SELECT (
    NULL::text,
    "t0"."color",
    count("t0"."id")
) AS "result"
FROM "public"."Tag" AS "t0"
GROUP BY "t0"."color"
ORDER BY "t0"."color" ASC NULLS LAST
