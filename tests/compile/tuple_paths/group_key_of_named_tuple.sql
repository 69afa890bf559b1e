SELECT (
    NULL::text,
    ("t0"."address")::"public"."Address_t",
    ARRAY['a']::text[],
    array_agg("t0"."id"::uuid)
) AS "result"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."address")::"public"."Address_t"
