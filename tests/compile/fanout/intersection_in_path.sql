SELECT ROW("t0"."salary") AS result
FROM "public"."Employee" AS "t0"
