SELECT ROW("t1"."title") AS result
FROM "public"."Book" AS "t1"
WHERE EXISTS (SELECT 1 FROM "public"."Member.wishlist" AS "t2" WHERE "t1"."id" = "t2"."target")
GROUP BY "t1"."title"
