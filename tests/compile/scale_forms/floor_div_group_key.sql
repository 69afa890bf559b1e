SELECT (
    NULL::text,
    "__g"."__k1",
    ARRAY['century']::text[],
    ARRAY(SELECT ROW('default::Book'::text, "__u"."v")::record FROM unnest("__g"."__e") AS "__u"("v"))
) AS "result"
FROM (SELECT (("t0"."year")::int8 / (100) - (("t0"."year") % (100) < 0)::int4) AS "__k1", array_agg("t0"."id"::uuid) AS "__e"
FROM "public"."Book" AS "t0"
GROUP BY (("t0"."year")::int8 / (100) - (("t0"."year") % (100) < 0)::int4)) AS "__g"
