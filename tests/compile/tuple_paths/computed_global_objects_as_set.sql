WITH "__global__default::g" AS (
SELECT "t1"."id" AS "value"
FROM "public"."User" AS "t1"
WHERE ("t1"."age" > 10)
)
SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t2"."value" FROM "__global__default::g" AS "t2")) AS "_s"("v"))
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."id" = ANY(ARRAY(SELECT "t3"."value" FROM "__global__default::g" AS "t3")))
ORDER BY "t0"."name" ASC
