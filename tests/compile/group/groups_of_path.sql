SELECT (
    NULL::text,
    "t0"."name",
    ARRAY['name']::text[],
    array_agg(ROW(
            'default::User'::text,
            "t0"."id"::uuid,
            "t0"."name"::text
        )::record)
) AS "result"
FROM "public"."User" AS "t0"
WHERE (("t0"."name" <> $1) AND ("t0"."id" = ANY(ARRAY(SELECT "t2"."id" FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"))))
GROUP BY "t0"."name"
