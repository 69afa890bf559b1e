SELECT (
    NULL::text,
    (("t0"."year")::int8 / (100) - (("t0"."year") % (100) < 0)::int4),
    ARRAY['century']::text[],
    array_agg(ROW(
            'default::Book'::text,
            "t0"."id"::uuid
        )::record)
) AS "result"
FROM "public"."Book" AS "t0"
GROUP BY (("t0"."year")::int8 / (100) - (("t0"."year") % (100) < 0)::int4)
