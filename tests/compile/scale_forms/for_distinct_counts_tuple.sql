SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT DISTINCT "t0"."country" AS v
    FROM "public"."Author" AS "t0"
WHERE ("t0"."country" IS NOT NULL)) AS _scalar
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_c"
LEFT JOIN (SELECT "t2"."country" AS "k", count(*) AS "v"
FROM "public"."Book" AS "t1"
JOIN "public"."Author" AS "t2" ON ("t2"."id" = "t1"."author_id")
GROUP BY 1) AS "_count1" ON "_count1"."k" = "_for_c"."v"
LEFT JOIN (SELECT "t6"."country" AS "k", count("t5"."target") AS "v"
FROM "public"."Book" AS "t3"
JOIN "public"."Book.tags" AS "t5" ON "t5"."source" = "t3"."id"
JOIN "public"."Author" AS "t6" ON ("t6"."id" = "t3"."author_id")
GROUP BY 1) AS "_count2" ON "_count2"."k" = "_for_c"."v"
CROSS JOIN LATERAL (
    SELECT ("_for_c"."v", (coalesce("_count1"."v", 0)), (coalesce("_count2"."v", 0))) AS result
) AS "_body"
