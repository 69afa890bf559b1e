SELECT (
    NULL::text,
    (3)::int8,
    ARRAY['e']::text[],
    array_agg("t0"."id"::uuid)
) AS "result"
FROM "public"."Tag" AS "t0"
GROUP BY (3)::int8
