SELECT (
    NULL::text,
    "t1"."country",
    ARRAY['country']::text[],
    array_agg(ROW(
            'default::Book'::text,
            "t0"."id"::uuid,
            "t0"."title"::text
        )::record ORDER BY "t0"."title" ASC)
) AS "result"
FROM "public"."Book" AS "t0"
LEFT JOIN "public"."Author" AS "t1" ON "t1"."id" = "t0"."author_id"
GROUP BY "t1"."country"
