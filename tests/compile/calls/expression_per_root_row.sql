SELECT ROW((-"t0"."age")) AS result
FROM "public"."User" AS "t0"
WHERE ((-"t0"."age") IS NOT NULL)
ORDER BY "t0"."name" ASC
