SELECT "_body".result
FROM (
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT DISTINCT "t0"."country" AS v
    FROM "public"."Author" AS "t0"
WHERE ("t0"."country" IS NOT NULL)) AS _scalar
    ) AS _src
    WHERE "v" IS DISTINCT FROM NULL
) AS "_for_c"
CROSS JOIN LATERAL (
    SELECT ROW("_f0", "_f1", "_f2") AS result, "_f0" AS "country", "_f1" AS "books", "_f2" AS "tags" FROM (SELECT "_for_c"."v" AS "_f0", (SELECT count(*) FROM (SELECT (
        'default::Book'::text,
        "t1"."id"::uuid
    ) AS result
    FROM "public"."Book" AS "t1"
    WHERE EXISTS((SELECT 1
    FROM "public"."Author" AS "t2"
    WHERE (("t2"."id" = "t1"."author_id") AND ("t2"."country" = "_for_c"."v"))))) _agg) AS "_f1", (SELECT coalesce(count("_s"."v"), NULL) FROM unnest(ARRAY(SELECT "t4"."id" FROM "public"."Book" AS "t3"
    JOIN "public"."Book.tags" AS "t5" ON "t5"."source" = "t3"."id"
    JOIN "public"."Tag" AS "t4" ON "t4"."id" = "t5"."target"
    WHERE EXISTS((SELECT 1
    FROM "public"."Author" AS "t6"
    WHERE (("t6"."id" = "t3"."author_id") AND ("t6"."country" = "_for_c"."v")))))) AS "_s"("v")) AS "_f2" OFFSET 0) AS _obj
) AS "_body"
