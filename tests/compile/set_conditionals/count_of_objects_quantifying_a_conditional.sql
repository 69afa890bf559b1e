SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::User'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."User" AS "t0"
WHERE TRUE) _agg) AS v OFFSET 0) AS _scalar
