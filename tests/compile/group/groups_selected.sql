SELECT (
    NULL::text,
    ("t0"."email" IS NOT NULL),
    ARRAY['e']::text[],
    array_agg(ROW(
            'default::User'::text,
            "t0"."id"::uuid,
            "t0"."name"::text
        )::record ORDER BY "t0"."name" ASC)
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."email" IS NOT NULL)
