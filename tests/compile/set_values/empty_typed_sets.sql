SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ('x' <> ALL((ARRAY[]::text[])::text[])),
    (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v")),
    (SELECT min("_s"."v") FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
