SELECT ROW("t0"."email") AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."email" IS NOT NULL)
ORDER BY "t0"."email" ASC NULLS LAST
