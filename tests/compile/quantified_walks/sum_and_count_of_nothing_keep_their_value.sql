SELECT (ARRAY[(SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v"))], (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'zz')) _agg)) AS result WHERE ((SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v")) IS NOT NULL)
