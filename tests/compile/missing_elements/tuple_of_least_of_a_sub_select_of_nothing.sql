SELECT ((SELECT min("t0"."name")
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'zz')), 'x') AS result WHERE ((SELECT min("t0"."name")
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'zz')) IS NOT NULL)
