SELECT ROW("t0"."email") AS result
FROM "public"."User" AS "t0"
WHERE ((("t0"."age" > 1) AND ("t0"."name" = 'bob')) AND ("t0"."email" IS NOT NULL))
