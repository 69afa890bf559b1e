SELECT ROW("_f0", "_f1", "_f2", "_f3") AS result, "_f0" AS "loans", "_f1" AS "books", "_f2" AS "due", "_f3" AS "none" FROM (SELECT "_p0"."_a0" AS "_f0", (SELECT count(*) FROM (SELECT (
    'default::Book'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."Book" AS "t1") _agg) AS "_f1", "_p0"."_a2" AS "_f2", (SELECT count(*) FROM (SELECT (
    'default::Member'::text,
    "t3"."id"::uuid
) AS result
FROM "public"."Member" AS "t3"
WHERE ("t3"."email" = 'nobody')) _agg) AS "_f3" FROM (SELECT count(*) AS "_a0", count(*) FILTER (WHERE ("t0"."due" > 0)) AS "_a2" FROM "public"."Loan" AS "t0") AS "_p0" OFFSET 0) AS _obj
