WITH
"v" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE ("t0"."age" IS NOT NULL)) AS _scalar
)
SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT unnest(ARRAY(SELECT "t1"."v" FROM "v" AS "t1")) AS v OFFSET 0) AS _scalar
) AS "_filtered"
WHERE ("v" > 20)
ORDER BY "v" DESC NULLS LAST
