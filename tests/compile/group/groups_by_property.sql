SELECT (
    NULL::text,
    "__g"."__k1",
    ARRAY['name']::text[],
    ARRAY(SELECT ROW('default::User'::text, "__u"."v")::record FROM unnest("__g"."__e") AS "__u"("v"))
) AS "result"
FROM (SELECT "t0"."name" AS "__k1", array_agg("t0"."id"::uuid) AS "__e"
FROM "public"."User" AS "t0"
GROUP BY "t0"."name") AS "__g"
