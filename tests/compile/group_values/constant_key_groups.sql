SELECT (
    NULL::text,
    (3)::int8,
    ARRAY['e']::text[],
    array_agg(ROW(
            'default::Tag'::text,
            "t0"."id"::uuid
        )::record)
) AS "result"
FROM "public"."Tag" AS "t0"
GROUP BY (3)::int8
