SELECT ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))), 1) AS result WHERE ((SELECT max("t0"."age")
FROM "public"."User" AS "t0"
WHERE (("t0"."name" = 'zz') AND ("t0"."age" IS NOT NULL))) IS NOT NULL)
