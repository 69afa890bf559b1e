SELECT ROW("t2"."country") AS result
FROM "public"."Author" AS "t2"
WHERE ("t2"."country" IS NOT NULL) AND EXISTS (SELECT 1 FROM "public"."Book" AS "t1" WHERE "t2"."id" = "t1"."author_id" AND EXISTS (SELECT 1 FROM "public"."Loan" AS "t0" WHERE "t1"."id" = "t0"."book_id"))
GROUP BY "t2"."country"
