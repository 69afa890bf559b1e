SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[("t0"."age" + 1)], NULL)) AS "_s"("v")) > 30)
ORDER BY "t0"."name" ASC
