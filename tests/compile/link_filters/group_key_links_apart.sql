SELECT (
    NULL::text,
    "t1"."nick",
    "t3"."name",
    count("t0"."id")
) AS "result"
FROM "public"."Loan" AS "t0"
LEFT JOIN "public"."Member" AS "t1" ON "t1"."id" = "t0"."member_id"
LEFT JOIN "public"."Book" AS "t2" ON "t2"."id" = "t0"."book_id"
LEFT JOIN "public"."Author" AS "t3" ON "t3"."id" = "t2"."author_id"
GROUP BY "t1"."nick", "t3"."name"
ORDER BY "t1"."nick" ASC NULLS LAST, "t3"."name" ASC NULLS LAST
