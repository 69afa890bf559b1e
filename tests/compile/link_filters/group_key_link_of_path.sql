SELECT (
    NULL::text,
    "t1"."name",
    count("t0"."id")
) AS "result"
FROM "public"."Book" AS "t0"
LEFT JOIN "public"."Author" AS "t1" ON "t1"."id" = "t0"."author_id"
WHERE ("t0"."id" = ANY(ARRAY(SELECT "t3"."id" FROM "public"."Loan" AS "t2"
JOIN "public"."Book" AS "t3" ON "t2"."book_id" = "t3"."id")))
GROUP BY "t1"."name"
ORDER BY "t1"."name" ASC NULLS LAST
