SELECT (
    NULL::text,
    "t0"."name",
    ARRAY['name']::text[],
    array_agg("t0"."id"::uuid)
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."name"
