SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT max("_s"."v") FROM (SELECT (CASE WHEN ('n') IS NULL THEN NULL ELSE string_to_array("t0"."name", 'n') END) AS "v") AS "_s" WHERE "_s"."v" IS DISTINCT FROM NULL) = ARRAY['a', '', ''])
ORDER BY "t0"."name" ASC
