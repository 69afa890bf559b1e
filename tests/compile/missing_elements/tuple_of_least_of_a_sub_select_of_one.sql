SELECT ((SELECT min("t0"."name")
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'red')), 'x') AS result WHERE ((SELECT min("t0"."name")
FROM "public"."Tag" AS "t0"
WHERE ("t0"."name" = 'red')) IS NOT NULL)
