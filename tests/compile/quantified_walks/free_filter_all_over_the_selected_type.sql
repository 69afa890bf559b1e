SELECT * FROM (
SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Post'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Post" AS "t0") _agg) AS v OFFSET 0) AS _scalar
) AS "_filtered"
WHERE coalesce((SELECT coalesce(bool_and(("t1"."views" > 0)), (true))
FROM "public"."Post" AS "t1"), (true))
