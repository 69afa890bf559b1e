SELECT (
    NULL::text,
    "t2"."status"::text,
    ARRAY['st']::text[],
    array_agg(ROW(
            'default::Comment'::text,
            "t0"."id"::uuid,
            "t0"."title"::text
        )::record)
) AS "result"
FROM "public"."Comment" AS "t0"
LEFT JOIN "public"."Comment" AS "t1" ON "t1"."id" = "t0"."parent_id"
LEFT JOIN "public"."Post" AS "t2" ON "t2"."id" = "t1"."post_id"
WHERE ("t0"."title" <> 'Re2')
GROUP BY "t2"."status"
