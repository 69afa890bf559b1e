WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS _scalar
)
SELECT (((SELECT sum("v") FROM "a"))::int8, (SELECT avg("_s"."v")::float8 FROM unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1")) AS "_s"("v")), ((SELECT var_samp("v") FROM "a"))::float8) AS result WHERE (((SELECT avg("_s"."v")::float8 FROM unnest(ARRAY(SELECT "t1"."v" FROM "a" AS "t1")) AS "_s"("v")) IS NOT NULL) AND (((SELECT var_samp("v") FROM "a"))::float8 IS NOT NULL))
