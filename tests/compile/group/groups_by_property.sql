SELECT (
    NULL::text,
    "t0"."name",
    ARRAY['name']::text[],
    array_agg(ROW(
            'default::User'::text,
            "t0"."id"::uuid
        )::record)
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY "t0"."name"
