SELECT (
    NULL::text,
    "t1"."status"::text,
    ARRAY['st']::text[],
    array_agg(ROW(
            'default::Comment'::text,
            "t0"."id"::uuid,
            "t0"."title"::text
        )::record)
) AS "result"
FROM "public"."Comment" AS "t0"
LEFT JOIN "public"."Post" AS "t1" ON "t1"."id" = "t0"."post_id"
WHERE ("t0"."title" <> 'Ok')
GROUP BY "t1"."status"
