SELECT (
    NULL::text,
    "__g"."__k1",
    ARRAY['e']::text[],
    ARRAY(SELECT ROW('default::Tag'::text, "__u"."v")::record FROM unnest("__g"."__e") AS "__u"("v"))
) AS "result"
FROM (SELECT (3)::int8 AS "__k1", array_agg("t0"."id"::uuid) AS "__e"
FROM "public"."Tag" AS "t0"
GROUP BY (3)::int8) AS "__g"
