SELECT ROW(COALESCE("t0"."email", 'none')) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'cy')
