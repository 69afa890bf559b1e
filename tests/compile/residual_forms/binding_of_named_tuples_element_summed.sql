WITH
"v" AS (
SELECT v AS result, v FROM (SELECT ROW(1, 'a') AS v) AS _raw
UNION ALL
SELECT v AS result, v FROM (SELECT ROW((2.5::float8), 'b') AS v) AS _raw
)
SELECT ROW(v) AS result, v FROM (SELECT (SELECT coalesce(sum("_s"."v"), 0) FROM unnest(ARRAY(SELECT (((to_jsonb("t0"."v") ->> 'f1')))::float8 FROM "v" AS "t0")) AS "_s"("v")) AS v OFFSET 0) AS _scalar
