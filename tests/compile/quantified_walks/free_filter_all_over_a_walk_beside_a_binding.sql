WITH
"n" AS (
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Tag" AS "t0") _agg) AS v OFFSET 0) AS _scalar
)
SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT (SELECT "v" FROM "n") AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
) AS "_filtered"
WHERE (SELECT coalesce(bool_and("_s"."v"), true) FROM unnest(ARRAY(SELECT ("t2"."age" > 20) FROM "public"."User" AS "t1"
JOIN "public"."User.friends" AS "t3" ON "t3"."source" = "t1"."id"
JOIN "public"."User" AS "t2" ON "t2"."id" = "t3"."target"
WHERE (("t2"."age" IS NOT NULL) AND (("t2"."age" > 20) IS NOT NULL)))) AS "_s"("v"))
