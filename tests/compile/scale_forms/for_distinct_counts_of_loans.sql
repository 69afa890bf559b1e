SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT DISTINCT "t0"."nick" AS v
    FROM "public"."Member" AS "t0"
WHERE ("t0"."nick" IS NOT NULL)) AS _scalar
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_n"
LEFT JOIN (SELECT "t2"."nick" AS "k", count(*) AS "v"
FROM "public"."Loan" AS "t1"
JOIN "public"."Member" AS "t2" ON ("t2"."id" = "t1"."member_id")
GROUP BY 1) AS "_count1" ON "_count1"."k" = "_for_n"."v"
LEFT JOIN (SELECT "t7"."nick" AS "k", count("t6"."target") AS "v"
FROM "public"."Loan" AS "t3"
JOIN "public"."Book" AS "t4" ON "t3"."book_id" = "t4"."id"
JOIN "public"."Book.tags" AS "t6" ON "t6"."source" = "t4"."id"
JOIN "public"."Member" AS "t7" ON ("t7"."id" = "t3"."member_id")
GROUP BY 1) AS "_count2" ON "_count2"."k" = "_for_n"."v"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "nick", "_f1" AS "loans", "_f2" AS "tags" FROM (SELECT "_for_n"."v" AS "_f0", (coalesce("_count1"."v", 0)) AS "_f1", (coalesce("_count2"."v", 0)) AS "_f2" OFFSET 0) AS _obj
) AS "_body"
