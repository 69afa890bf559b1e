SELECT (
    NULL::text,
    (3)::int8,
    ('all')::text,
    count("t0"."id")
) AS "result"
FROM "public"."Tag" AS "t0"
GROUP BY (3)::int8, ('all')::text
