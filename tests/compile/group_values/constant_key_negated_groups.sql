SELECT (
    NULL::text,
    ((-(-1)))::int8,
    ARRAY['first']::text[],
    array_agg(ROW(
            'default::Post'::text,
            "t0"."id"::uuid,
            "t0"."title"::text
        )::record)
) AS "result"
FROM "public"."Post" AS "t0"
GROUP BY ((-(-1)))::int8
