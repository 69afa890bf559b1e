SELECT ROW("t1"."nick") AS result
FROM "public"."Member" AS "t1"
WHERE ("t1"."nick" IS NOT NULL) AND EXISTS (SELECT 1 FROM "public"."Loan" AS "t0" WHERE "t1"."id" = "t0"."member_id")
GROUP BY "t1"."nick"
