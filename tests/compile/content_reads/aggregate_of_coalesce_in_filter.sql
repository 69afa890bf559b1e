SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[COALESCE("t0"."age", 0)], NULL)) AS "_s"("v")) > 20)
ORDER BY "t0"."name" ASC
