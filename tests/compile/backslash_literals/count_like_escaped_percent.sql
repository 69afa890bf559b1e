SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Note'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Note" AS "t0"
WHERE ("t0"."code" LIKE E'50\\%')) _agg) AS v OFFSET 0) AS _scalar
