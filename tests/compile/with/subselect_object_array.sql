SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."age" > 1)) _agg) AS v OFFSET 0) AS _scalar
