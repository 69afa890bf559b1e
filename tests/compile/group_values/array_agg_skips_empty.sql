SELECT (
    NULL::text,
    "t0"."name",
    coalesce(array_agg("t0"."age") FILTER (WHERE "t0"."age" IS NOT NULL), ('{}'))
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."name"
ORDER BY "t0"."name" ASC
