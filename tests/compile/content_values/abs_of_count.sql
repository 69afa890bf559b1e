SELECT ROW(v) AS result, v FROM (SELECT abs(((SELECT count(*) FROM (SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Tag" AS "t0") _agg) - 1)) AS v OFFSET 0) AS _scalar
