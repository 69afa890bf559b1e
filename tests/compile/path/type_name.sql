SELECT ROW('default::Post') AS result
FROM "public"."Post" AS "t0"
