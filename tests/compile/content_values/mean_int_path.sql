SELECT ROW(avg("t0"."views")::float8) AS result
FROM "public"."Post" AS "t0"
