SELECT ROW(unnest(ARRAY(SELECT (strpos(lower("t2"."title"), 'e') != 0) FROM "public"."Comment" AS "t2"
WHERE ("t2"."parent_id" = "t0"."parent_id")))) AS result
FROM "public"."Comment" AS "t0"
