SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar
) AS "_filtered"
WHERE (SELECT coalesce(bool_or((2 = ("_unnested"."v"))), false) FROM unnest(ARRAY(SELECT "t0"."v" FROM unnest(ARRAY(SELECT _r.v FROM unnest(ARRAY(SELECT v FROM unnest(ARRAY[TRUE, FALSE]) AS _a(v) WHERE v IS DISTINCT FROM NULL)) AS _c(c), LATERAL unnest(CASE WHEN _c.c THEN array_remove(ARRAY[3], NULL) ELSE array_remove(ARRAY[2], NULL) END) AS _r(v))) AS "t0"("v"))) AS "_unnested"("v"))
