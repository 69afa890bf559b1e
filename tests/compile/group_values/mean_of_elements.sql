SELECT (
    NULL::text,
    "t0"."active",
    avg("t0"."age")::float8
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."active"
ORDER BY "t0"."active" ASC
