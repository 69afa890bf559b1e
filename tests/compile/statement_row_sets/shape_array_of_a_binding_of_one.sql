WITH
"a" AS (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'ann') AND ("t0"."age" IS NOT NULL))) AS _scalar
)
SELECT (
    'default::User'::text,
    "t1"."id"::uuid,
    "t1"."name"::text,
    CASE WHEN ((SELECT unnest(ARRAY(SELECT "t2"."v" FROM "a" AS "t2"))) IS NOT NULL) THEN ARRAY[(SELECT unnest(ARRAY(SELECT "t2"."v" FROM "a" AS "t2")))] ELSE NULL END
) AS result
FROM "public"."User" AS "t1"
ORDER BY "t1"."name" ASC
