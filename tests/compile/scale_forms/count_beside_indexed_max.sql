SELECT ROW("_f0", "_f1") AS result, "_f0" AS "loans", "_f1" AS "last" FROM (SELECT (SELECT count(*) FROM (SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid
) AS result
FROM "public"."Loan" AS "t0"
WHERE ("t0"."note" <> 'l9')) _agg) AS "_f0", (SELECT max("t1"."due")
FROM "public"."Loan" AS "t1") AS "_f1" OFFSET 0) AS _obj
