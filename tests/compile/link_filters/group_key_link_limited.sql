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
FROM (SELECT "t0".*, row_number() OVER (PARTITION BY "t1"."country" ORDER BY "t0"."title" ASC) AS "__rk"
    FROM "public"."Book" AS "t0"
    LEFT JOIN "public"."Author" AS "t1" ON "t1"."id" = "t0"."author_id") AS "t0"
LEFT JOIN "public"."Author" AS "t1" ON "t1"."id" = "t0"."author_id"
WHERE "__rk" > 0 AND "__rk" <= 0 + 1
GROUP BY "t1"."country"
