SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT DISTINCT "t0"."nick" AS v
    FROM "public"."Member" AS "t0"
WHERE ("t0"."nick" IS NOT NULL)) AS _scalar
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_n"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "nick", "_f1" AS "loans", "_f2" AS "tags" FROM (SELECT "_for_n"."v" AS "_f0", (SELECT count(*) FROM (SELECT (
        'default::Loan'::text,
        "t1"."id"::uuid
    ) AS result
    FROM "public"."Loan" AS "t1"
    WHERE EXISTS((SELECT 1
    FROM "public"."Member" AS "t2"
    WHERE (("t2"."id" = "t1"."member_id") AND ("t2"."nick" = "_for_n"."v"))))) _agg) AS "_f1", (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t5"."id" FROM "public"."Loan" AS "t3"
    JOIN "public"."Book" AS "t4" ON "t3"."book_id" = "t4"."id"
    JOIN "public"."Book.tags" AS "t6" ON "t6"."source" = "t4"."id"
    JOIN "public"."Tag" AS "t5" ON "t5"."id" = "t6"."target"
    WHERE EXISTS((SELECT 1
    FROM "public"."Member" AS "t7"
    WHERE (("t7"."id" = "t3"."member_id") AND ("t7"."nick" = "_for_n"."v")))))) AS "_s"("v")) AS "_f2" OFFSET 0) AS _obj
) AS "_body"
