SELECT ROW(unnest(ARRAY(SELECT (("t2"."views" + 1) > 5) FROM "public"."Post" AS "t2"
WHERE ("t2"."author_id" = "t0"."id")))) AS result
FROM "public"."User" AS "t0"
