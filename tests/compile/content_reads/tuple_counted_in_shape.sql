SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM (SELECT unnest(array_remove(ARRAY[CASE WHEN ("t0"."age" IS NOT NULL) THEN ROW("t0"."name", "t0"."age") ELSE NULL END], NULL)) AS "v") AS "_s")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
