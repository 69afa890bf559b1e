SELECT (
    NULL::text,
    avg("t0"."age")::float8
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."active"
