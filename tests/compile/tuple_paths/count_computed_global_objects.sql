WITH "__global__default::g" AS (
SELECT "t0"."id" AS "value"
FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 10)
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t1"."value" FROM "__global__default::g" AS "t1")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
