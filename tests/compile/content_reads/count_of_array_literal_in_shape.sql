SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM (SELECT ARRAY[1, 1]::int8[] AS "v") AS "_s" WHERE "_s"."v" IS DISTINCT FROM NULL)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
