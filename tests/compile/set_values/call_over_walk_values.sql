SELECT ROW(unnest(ARRAY(SELECT lower(upper("t2"."title")) FROM "public"."Comment" AS "t2"
WHERE ("t2"."author_id" = "t0"."author_id")))) AS result
FROM "public"."Post" AS "t0"
