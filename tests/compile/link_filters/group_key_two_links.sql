SELECT (
    NULL::text,
    "t2"."name",
    "t2"."country",
    count("t0"."id")
) AS "result"
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Book" AS "t1" ON "t1"."id" = "t0"."book_id"
LEFT JOIN "public"."Author" AS "t2" ON "t2"."id" = "t1"."author_id"
GROUP BY "t2"."name", "t2"."country"
ORDER BY "t2"."name" ASC NULLS LAST
