SELECT ROW(CASE WHEN "t0"."active" THEN upper("t0"."name") ELSE 'x' END) AS result
FROM "public"."User" AS "t0"
WHERE (CASE WHEN "t0"."active" THEN upper("t0"."name") ELSE 'x' END IS NOT NULL)
