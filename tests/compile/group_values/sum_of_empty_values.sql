SELECT (
    NULL::text,
    "t0"."age",
    coalesce(sum("t0"."age")::int8, (0)),
    count("t0"."age")
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."age"
ORDER BY "t0"."age" ASC NULLS LAST
