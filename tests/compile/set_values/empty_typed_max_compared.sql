SELECT (
    'default::Comment'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM "public"."Comment" AS "t0"
WHERE ((SELECT max("_s"."v") FROM unnest(array_remove(ARRAY[(NULL)::float8], NULL)) AS "_s"("v")) <> (0.5::float8))
