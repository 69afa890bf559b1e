WITH
"five" AS (
SELECT ROW(v) AS result, v FROM (SELECT 5 AS v) AS _scalar
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT count("_s"."v") FROM unnest(array_remove(ARRAY[(SELECT "t1"."id"
FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'bob'))], NULL)) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
