SELECT (
    NULL::text,
    "__g"."__k1",
    ARRAY['a']::text[],
    ARRAY(SELECT ROW('default::User'::text, "__u"."v")::record FROM unnest("__g"."__e") AS "__u"("v"))
) AS "result"
FROM (SELECT ("t0"."address")::"public"."Address_t" AS "__k1", array_agg("t0"."id"::uuid) AS "__e"
FROM "public"."User" AS "t0"
GROUP BY ("t0"."address")::"public"."Address_t") AS "__g"
