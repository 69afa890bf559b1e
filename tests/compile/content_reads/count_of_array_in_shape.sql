SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM (SELECT CASE WHEN ("t0"."age" IS NOT NULL) THEN ARRAY["t0"."age"] ELSE NULL END AS "v") AS "_s" WHERE "_s"."v" IS DISTINCT FROM NULL)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
