SELECT ROW(v) AS result, v FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Loan" AS "t0"
WHERE EXISTS((SELECT 1
FROM "public"."Member" AS "t1"
WHERE (("t1"."id" = "t0"."member_id") AND ("t1"."email" = 'kim@x'))))) _agg) AS v OFFSET 0) AS _scalar
