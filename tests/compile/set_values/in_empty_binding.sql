SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (7 = ANY((ARRAY[]::text[])::int8[])),
    CASE WHEN ("t0"."age" IS NOT NULL) THEN ("t0"."age" <> ALL((ARRAY[]::text[])::int8[])) ELSE NULL END,
    (SELECT count("_s"."v") FROM unnest(array_remove(ARRAY[(NULL)::int8], NULL)) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
